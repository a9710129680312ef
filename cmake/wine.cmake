# Running the cross-built Windows programs under Wine, in a Wine prefix of the build's own under
# the build directory, made once by the build (target wine_prefix). Sets FAKECMD_WINE_ENV, the
# environment every run under Wine takes, and CMAKE_CROSSCOMPILING_EMULATOR.
find_program(FAKECMD_WINE wine)
find_program(FAKECMD_WINEBOOT wineboot)
find_program(FAKECMD_WINESERVER wineserver)
if(NOT FAKECMD_WINE OR NOT FAKECMD_WINEBOOT OR NOT FAKECMD_WINESERVER)
  message(FATAL_ERROR "The Windows tests and benchmarks run under Wine, which was not found.\n"
                      "Install it: apt-get install wine wine64\n"
                      "(or run scripts/test.sh, which installs what the tests need)")
endif()
set(FAKECMD_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
# No debug chatter, and no offer to install Mono or Gecko, which would wait for a click where a
# display is at hand.
set(FAKECMD_WINE_ENV WINEPREFIX=${FAKECMD_WINE_PREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
# A second prefix for the window tests, each of which has its Wine server to itself: Wine binds
# its desktop to the X display of the server's first window, and each test has a display of its
# own.
set(FAKECMD_WINE_DESKTOP_PREFIX ${CMAKE_BINARY_DIR}/wine-desktop)
# The stamp, not a file of the prefix: Wine's server writes those out in its own time.
foreach(prefix ${FAKECMD_WINE_PREFIX} ${FAKECMD_WINE_DESKTOP_PREFIX})
  add_custom_command(OUTPUT ${prefix}.made
    COMMAND ${CMAKE_COMMAND} -E env ${FAKECMD_WINE_ENV} WINEPREFIX=${prefix} ${FAKECMD_WINEBOOT}
            --init
    COMMAND ${CMAKE_COMMAND} -E env ${FAKECMD_WINE_ENV} WINEPREFIX=${prefix} ${FAKECMD_WINESERVER}
            --wait
    COMMAND ${CMAKE_COMMAND} -E touch ${prefix}.made
    COMMENT "Making the Wine prefix ${prefix}")
endforeach()
add_custom_target(wine_prefix DEPENDS ${FAKECMD_WINE_PREFIX}.made ${FAKECMD_WINE_DESKTOP_PREFIX}.made)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${FAKECMD_WINE_ENV} ${FAKECMD_WINE})
