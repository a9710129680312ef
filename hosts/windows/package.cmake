# The Windows edition's .zip (cpack, or the windows workflow's package step): fakecmd.exe,
# fakecmd-desktop.exe, the README.txt for its users, the licence (the VGA font's attribution
# among them) and the notices of what the exes link in, with Windows line ends in the texts.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${PROJECT_BINARY_DIR}/README.txt
  NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt NEWLINE_STYLE CRLF)

# THIRD_PARTY.txt is THIRD_PARTY.md's last section, the Windows editions', without the fences
# around the licence texts.
set(notices_heading "## The Windows editions and their .zip")
file(READ ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md notices)
string(FIND "${notices}" "${notices_heading}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "THIRD_PARTY.md has no section \"${notices_heading}\" for the .zip")
endif()
string(SUBSTRING "${notices}" ${at} -1 notices)
string(REGEX REPLACE "```text\n|```\n" "" notices "${notices}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/THIRD_PARTY.txt CONTENT "${notices}" @ONLY
  NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md)

install(TARGETS fakecmd fakecmd-desktop RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
  ${PROJECT_BINARY_DIR}/THIRD_PARTY.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME fakecmd)
set(CPACK_PACKAGE_FILE_NAME fakecmd-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
