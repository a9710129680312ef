# Installing and packaging the desktop edition (component `desktop`, the package
# fakecmd-desktop): the program, stripped of the compiler's notes as the terminal program is; its
# man page; a desktop entry that opens it full screen in the home folder; the icon that the VGA
# font tool draws; the changelog; and a copyright file with the font's licence, whose glyphs the
# program and the icon carry.
install(TARGETS fakecmd-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/fakecmd-desktop"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "objcopy could not strip fakecmd-desktop's notes")
    endif()
  endif()
]] COMPONENT desktop)

set(FAKECMD_DESKTOP_MAN_PAGE ${CMAKE_BINARY_DIR}/man/fakecmd-desktop.6)
configure_file(${CMAKE_SOURCE_DIR}/man/fakecmd-desktop.6.in ${FAKECMD_DESKTOP_MAN_PAGE} @ONLY)
set(FAKECMD_DESKTOP_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/fakecmd-desktop)

# The font's licence as Debian's fonts-pc states it, in the same copyright format; where that
# file is missing, the name of the licence and where its text is.
set(FAKECMD_FONT_LICENSE "License: CC-BY-SA-4.0\n The Creative Commons Attribution-ShareAlike 4.0 International licence:\n https://creativecommons.org/licenses/by-sa/4.0/legalcode")
if(EXISTS /usr/share/doc/fonts-pc/copyright)
  file(READ /usr/share/doc/fonts-pc/copyright FAKECMD_FONTS_PC_COPYRIGHT)
  if(FAKECMD_FONTS_PC_COPYRIGHT MATCHES "\n(License: CC-BY-SA-4.0[^\n]*\n( [^\n]*\n)+)")
    string(STRIP "${CMAKE_MATCH_1}" FAKECMD_FONT_LICENSE)
  endif()
endif()
configure_file(${CMAKE_SOURCE_DIR}/package/copyright-desktop.in
               ${CMAKE_BINARY_DIR}/package/desktop/copyright @ONLY)

if(FAKECMD_GZIP)
  set(FAKECMD_DESKTOP_MAN_GZ ${CMAKE_BINARY_DIR}/man/fakecmd-desktop.6.gz)
  add_custom_command(OUTPUT ${FAKECMD_DESKTOP_MAN_GZ}
    COMMAND ${FAKECMD_GZIP} -9 -n -c ${FAKECMD_DESKTOP_MAN_PAGE} > ${FAKECMD_DESKTOP_MAN_GZ}
    DEPENDS ${FAKECMD_DESKTOP_MAN_PAGE}
    COMMENT "Compressing the desktop edition's man page")
  add_custom_target(fakecmd_desktop_docs ALL DEPENDS ${FAKECMD_DESKTOP_MAN_GZ} ${FAKECMD_CHANGELOG_GZ})
  install(FILES ${FAKECMD_DESKTOP_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT desktop)
  install(FILES ${FAKECMD_CHANGELOG_GZ} DESTINATION ${FAKECMD_DESKTOP_DOC_DIR} COMPONENT desktop)
else()
  install(FILES ${FAKECMD_DESKTOP_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT desktop)
  install(FILES ${CMAKE_SOURCE_DIR}/package/changelog DESTINATION ${FAKECMD_DESKTOP_DOC_DIR}
          COMPONENT desktop)
endif()
install(FILES ${CMAKE_BINARY_DIR}/package/desktop/copyright DESTINATION ${FAKECMD_DESKTOP_DOC_DIR}
        COMPONENT desktop)
install(FILES ${CMAKE_SOURCE_DIR}/package/fakecmd-desktop.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT desktop)
install(FILES ${FAKECMD_DESKTOP_ICON}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT desktop)

# Two packages from one build: fakecmd (everything outside the desktop component) and
# fakecmd-desktop.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified desktop)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME fakecmd)
set(CPACK_DEBIAN_UNSPECIFIED_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME fakecmd-desktop)
set(CPACK_DEBIAN_DESKTOP_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "harmless prank: the whole monitor becomes a PC with a fake DOS prompt
fakecmd-desktop turns the whole monitor into an old PC's VGA text screen, full
screen, with a C:\\> prompt in the VGA ROM font. DIR prints a made-up listing,
CLS clears the screen, and FORMAT warns that all data on drive C will be lost,
answers its own question and counts heads and cylinders for about 50 seconds
while it rewrites one empty scratch file, JUNK.FIL, in the current directory,
so that the disk works. Nothing else on the disk is ever touched. Ctrl+C at
the prompt, or closing the window, ends it.")
