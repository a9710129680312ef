# Which folders `cmake --install` makes, so that the uninstall (cmake/uninstall.cmake) removes
# those and never one that was there before. Included before any install rule, so that this
# rule runs first: it reads the destinations of every rule from this build's install scripts
# and notes each folder on their way, up to the prefix itself, that does not exist yet. The
# list of the install (packaging.cmake) takes them in after the files. cpack's own installs, in
# a staging folder of its own, note nothing.
set(FAKECMD_MADE_FOLDERS ${CMAKE_BINARY_DIR}/fakecmd_made_folders.txt)
install(CODE "set(FAKECMD_INSTALL_SCRIPT [[${CMAKE_BINARY_DIR}/cmake_install.cmake]])
set(FAKECMD_MADE_FOLDERS [[${FAKECMD_MADE_FOLDERS}]])")
install(CODE [[
  if(NOT "$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
    set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    # The install scripts: this build's, and those it includes, one per folder of the build.
    set(scripts "${FAKECMD_INSTALL_SCRIPT}")
    set(destinations "")
    while(scripts)
      list(POP_FRONT scripts script)
      file(STRINGS "${script}" lines REGEX "(include\\(\"[^\"]*cmake_install\\.cmake\"\\)|DESTINATION \")")
      foreach(line IN LISTS lines)
        if(line MATCHES "include\\(\"([^\"]*cmake_install\\.cmake)\"\\)")
          list(APPEND scripts "${CMAKE_MATCH_1}")
        elseif(line MATCHES "DESTINATION \"\\\${CMAKE_INSTALL_PREFIX}([^\"]*)\"")
          list(APPEND destinations "${prefix}${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endwhile()
    set(made "")
    foreach(folder IN LISTS destinations)
      while(NOT IS_DIRECTORY "${folder}")
        list(APPEND made "${folder}")
        if(folder STREQUAL prefix)
          break()
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES made)
    list(JOIN made "\n" made)
    file(WRITE "${FAKECMD_MADE_FOLDERS}" "${made}")
  endif()
]])
