# The Windows edition's .zip (cpack, or the windows workflow's package step): fakecmd.exe,
# fakecmd-desktop.exe, the README.txt for its users and the licence (the VGA font's attribution
# among them), with Windows line ends in the texts.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${PROJECT_BINARY_DIR}/README.txt
  NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt NEWLINE_STYLE CRLF)
install(TARGETS fakecmd fakecmd-desktop RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME fakecmd)
set(CPACK_PACKAGE_FILE_NAME fakecmd-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
