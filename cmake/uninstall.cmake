# Removes what `cmake --install` installed, as listed in FAKECMD_INSTALLED_LIST by that install:
# its files, then the folders it made (the lines that end in a slash), deepest first and each
# only once it is empty; then the list itself. No other folder is touched.
#
#     cmake -DFAKECMD_INSTALLED_LIST=BUILD/fakecmd_installed.txt -P uninstall.cmake
if(NOT EXISTS "${FAKECMD_INSTALLED_LIST}")
  message(FATAL_ERROR "${FAKECMD_INSTALLED_LIST} not found: nothing was installed from this build")
endif()
file(STRINGS "${FAKECMD_INSTALLED_LIST}" installed)
set(folders "")
foreach(file IN LISTS installed)
  if(file MATCHES "^(.*)/$")
    list(APPEND folders "${CMAKE_MATCH_1}")
  elseif(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "could not remove ${file}")
    endif()
  endif()
endforeach()
# Deepest first: a folder's own folders are longer paths than it.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    # rmdir removes a folder only when it is empty.
    execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
    if(kept)
      message(STATUS "Keeping ${folder}: it holds what this install did not put there")
    else()
      message(STATUS "Removing ${folder}")
    endif()
  endif()
endforeach()
file(REMOVE "${FAKECMD_INSTALLED_LIST}")
