# Read by cpack as it makes the package, so that the package's dependencies are worked out when
# it is made, not when the build was configured: dpkg-shlibdeps (dpkg-dev) finds them from the
# libraries the program links; without it, they are what it finds for a Debian 12 build. CPack
# picks the binaries for dpkg-shlibdeps with file(1) and stops where file is missing, so both
# are needed.
find_program(FAKECMD_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FAKECMD_FILE file)
if(NOT FAKECMD_DPKG_SHLIBDEPS OR NOT FAKECMD_FILE)
  message(STATUS "dpkg-shlibdeps (dpkg-dev) or file not found: Depends is Debian 12's list")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), libtinfo6 (>= 6)")
endif()
