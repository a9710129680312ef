# Removes what `cmake --install` installed, as listed in FAKECMD_INSTALLED_LIST by that install,
# and the package's own documentation directory once it is empty; then the list itself.
#
#     cmake -DFAKECMD_INSTALLED_LIST=BUILD/fakecmd_installed.txt -P uninstall.cmake
if(NOT EXISTS "${FAKECMD_INSTALLED_LIST}")
  message(FATAL_ERROR "${FAKECMD_INSTALLED_LIST} not found: nothing was installed from this build")
endif()
file(STRINGS "${FAKECMD_INSTALLED_LIST}" installed)
foreach(file IN LISTS installed)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}")
      message(FATAL_ERROR "could not remove ${file}")
    endif()
  endif()
  # The documentation directories are the packages' own; the others (bin, man6) are shared.
  get_filename_component(directory "${file}" DIRECTORY)
  get_filename_component(name "${directory}" NAME)
  if((name STREQUAL "fakecmd" OR name STREQUAL "fakecmd-desktop") AND IS_DIRECTORY "${directory}")
    file(GLOB left "${directory}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${directory}")
    endif()
  endif()
endforeach()
file(REMOVE "${FAKECMD_INSTALLED_LIST}")
