# Installing and packaging: the man page and the Debian package.
#
#     cmake --install BUILD [--prefix DIR]     fakecmd and its man page (default prefix /usr/local)
#     cd BUILD && cpack                        fakecmd_VERSION_ARCH.deb, installing under /usr

# The man page, section 6 (games and toys), gzipped as Debian ships man pages.
set(FAKECMD_MAN_PAGE ${CMAKE_SOURCE_DIR}/man/fakecmd.6)
find_program(FAKECMD_GZIP gzip)
if(FAKECMD_GZIP)
  set(FAKECMD_MAN_GZ ${CMAKE_BINARY_DIR}/man/fakecmd.6.gz)
  add_custom_command(OUTPUT ${FAKECMD_MAN_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${FAKECMD_GZIP} -9 -n -c ${FAKECMD_MAN_PAGE} > ${FAKECMD_MAN_GZ}
    DEPENDS ${FAKECMD_MAN_PAGE}
    COMMENT "Compressing the man page")
  add_custom_target(fakecmd_man ALL DEPENDS ${FAKECMD_MAN_GZ})
  install(FILES ${FAKECMD_MAN_GZ} DESTINATION share/man/man6)
else()
  install(FILES ${FAKECMD_MAN_PAGE} DESTINATION share/man/man6)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME fakecmd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "fakecmd developers <fakecmd@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "harmless prank: a fake DOS prompt that pretends to format C:")
# The summary is the package's first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "fakecmd turns the terminal into a blue 80x25 PC text screen with a C:\\> prompt.
DIR prints a made-up listing, CLS clears the screen, and FORMAT warns that all
data on drive C will be lost, answers its own question and counts heads and
cylinders for about 50 seconds while it rewrites one empty scratch file,
JUNK.FIL, in the current directory, so that the disk works. Nothing else on
the disk is ever touched. Ctrl+C at the prompt ends it.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
find_program(FAKECMD_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(FAKECMD_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What dpkg-shlibdeps finds for a Debian 12 build.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), libtinfo6 (>= 6)")
endif()
include(CPack)
