# Installing and packaging: the man page, the licence and the Debian package.
#
#     cmake --install BUILD [--prefix DIR]     fakecmd, its man page and licence (default /usr/local)
#     cd BUILD && cpack                        fakecmd_VERSION_ARCH.deb, installing under /usr

include(GNUInstallDirs)

# Installed directories are world-readable whatever the umask of the one who installs.
set(FAKECMD_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${FAKECMD_DIRECTORY_PERMISSIONS})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${FAKECMD_DIRECTORY_PERMISSIONS})

# A stripped install (cpack, cmake --install --strip) also drops the compiler's notes, as
# Debian's own package builds do.
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/fakecmd"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "objcopy could not strip fakecmd's notes")
    endif()
  endif()
]])

# The man page, section 6 (games and toys), with the project's version, gzipped as Debian
# ships man pages (-n: no name or time stamp, so the same page gives the same bytes).
set(FAKECMD_MAN_PAGE ${CMAKE_BINARY_DIR}/man/fakecmd.6)
configure_file(${CMAKE_SOURCE_DIR}/man/fakecmd.6.in ${FAKECMD_MAN_PAGE} @ONLY)
set(FAKECMD_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/fakecmd)

# The licence as Debian's machine-readable copyright file: the copyright line of LICENSE, then
# its text indented, an empty line written as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE FAKECMD_LICENSE_LINES)
set(FAKECMD_LICENSE_TEXT "")
foreach(line IN LISTS FAKECMD_LICENSE_LINES)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(FAKECMD_COPYRIGHT ${CMAKE_MATCH_1})
  elseif(DEFINED FAKECMD_COPYRIGHT)
    if(line STREQUAL "")
      string(APPEND FAKECMD_LICENSE_TEXT " .\n")
    else()
      string(APPEND FAKECMD_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" FAKECMD_LICENSE_TEXT "${FAKECMD_LICENSE_TEXT}")
string(STRIP "${FAKECMD_LICENSE_TEXT}" FAKECMD_LICENSE_TEXT)
set(FAKECMD_LICENSE_TEXT " ${FAKECMD_LICENSE_TEXT}")

# The package's changelog must begin with this version, so that the two cannot drift apart.
file(STRINGS ${CMAKE_SOURCE_DIR}/package/changelog FAKECMD_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT FAKECMD_CHANGELOG_TOP MATCHES "^fakecmd \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "package/changelog does not begin with version ${PROJECT_VERSION}: "
                      "add an entry for it")
endif()

set(CPACK_PACKAGE_CONTACT "fakecmd developers <fakecmd@example.org>")
configure_file(${CMAKE_SOURCE_DIR}/package/copyright.in ${CMAKE_BINARY_DIR}/package/copyright @ONLY)

find_program(FAKECMD_GZIP gzip)
if(FAKECMD_GZIP)
  set(FAKECMD_MAN_GZ ${CMAKE_BINARY_DIR}/man/fakecmd.6.gz)
  set(FAKECMD_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package/changelog.gz)
  add_custom_command(OUTPUT ${FAKECMD_MAN_GZ}
    COMMAND ${FAKECMD_GZIP} -9 -n -c ${FAKECMD_MAN_PAGE} > ${FAKECMD_MAN_GZ}
    DEPENDS ${FAKECMD_MAN_PAGE}
    COMMENT "Compressing the man page")
  add_custom_command(OUTPUT ${FAKECMD_CHANGELOG_GZ}
    COMMAND ${FAKECMD_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/package/changelog > ${FAKECMD_CHANGELOG_GZ}
    DEPENDS ${CMAKE_SOURCE_DIR}/package/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(fakecmd_docs ALL DEPENDS ${FAKECMD_MAN_GZ} ${FAKECMD_CHANGELOG_GZ})
  install(FILES ${FAKECMD_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${FAKECMD_CHANGELOG_GZ} DESTINATION ${FAKECMD_DOC_DIR})
else()
  install(FILES ${FAKECMD_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${CMAKE_SOURCE_DIR}/package/changelog DESTINATION ${FAKECMD_DOC_DIR})
endif()
install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${FAKECMD_DOC_DIR})

# The desktop edition: its program, man page, desktop entry, icon and the copyright with the
# font's licence, as a package of its own (fakecmd-desktop), so that the terminal program
# still installs without X or SDL.
if(FAKECMD_DESKTOP_BUILT)
  include(${CMAKE_SOURCE_DIR}/cmake/desktop_packaging.cmake)
endif()

# Uninstalling what `cmake --install` put in (cmake --build BUILD --target uninstall): the list
# of that install, kept apart from install_manifest.txt, which cpack overwrites with the paths
# of its own staging directory: its files, then the folders it made (cmake/install_folders.cmake)
# each ending in a slash. An install over one not yet uninstalled keeps the folders the first
# made. cpack's own installs leave the list alone.
set(FAKECMD_INSTALLED_LIST ${CMAKE_BINARY_DIR}/fakecmd_installed.txt)
install(CODE "set(FAKECMD_INSTALLED_LIST [[${FAKECMD_INSTALLED_LIST}]])
set(FAKECMD_MADE_FOLDERS [[${FAKECMD_MADE_FOLDERS}]])")
install(CODE [[
  if(NOT "$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
    set(installed "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      if(DEFINED ENV{DESTDIR} AND NOT file MATCHES "^$ENV{DESTDIR}")
        set(file "$ENV{DESTDIR}${file}")
      endif()
      string(APPEND installed "${file}\n")
    endforeach()
    file(STRINGS "${FAKECMD_MADE_FOLDERS}" made)
    if(EXISTS "${FAKECMD_INSTALLED_LIST}")
      file(STRINGS "${FAKECMD_INSTALLED_LIST}" before REGEX "/$")
      list(TRANSFORM before REPLACE "/$" "")
      list(APPEND made ${before})
      list(REMOVE_DUPLICATES made)
    endif()
    foreach(folder IN LISTS made)
      string(APPEND installed "${folder}/\n")
    endforeach()
    file(WRITE "${FAKECMD_INSTALLED_LIST}" "${installed}")
    file(REMOVE "${FAKECMD_MADE_FOLDERS}")
  endif()
]])
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DFAKECMD_INSTALLED_LIST=${FAKECMD_INSTALLED_LIST}
          -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing what cmake --install installed")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME fakecmd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "harmless prank: a fake DOS prompt that pretends to format C:")
# The summary is the package's first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "fakecmd turns the terminal into a blue 80x25 PC text screen with a C:\\> prompt.
DIR prints a made-up listing, CLS clears the screen, and FORMAT warns that all
data on drive C will be lost, answers its own question and counts heads and
cylinders for about 50 seconds while it rewrites one empty scratch file,
JUNK.FIL, in the current directory, so that the disk works. Nothing else on
the disk is ever touched. Ctrl+C at the prompt ends it.")
# Debian keeps the section games for packages with a program in /usr/games; a prank that
# installs into /usr/bin, in every user's PATH, is miscellaneous.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read by cpack when it makes the package: whether dpkg-shlibdeps is there is decided then.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_depends.cmake)
include(CPack)
