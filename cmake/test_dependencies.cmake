# What the tests need beyond what builds the program: GoogleTest, pkg-config and libvterm (the
# terminal emulator that reads the screen back). Each missing one stops the configure with its
# name and how to get it, before anything is built.

set(FAKECMD_TEST_HINT "or run scripts/test.sh, which installs what the tests need")

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(FATAL_ERROR "The tests need GoogleTest, which was not found.\n"
                      "Install it: apt-get install libgtest-dev\n(${FAKECMD_TEST_HINT})")
endif()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "The tests need pkg-config to find libvterm, and it was not found.\n"
                      "Install it: apt-get install pkg-config libvterm-dev\n(${FAKECMD_TEST_HINT})")
endif()

pkg_check_modules(VTERM QUIET IMPORTED_TARGET GLOBAL vterm)
if(NOT VTERM_FOUND)
  message(FATAL_ERROR "The end-to-end tests need libvterm, which pkg-config does not know.\n"
                      "Install it: apt-get install libvterm-dev\n(${FAKECMD_TEST_HINT})")
endif()
