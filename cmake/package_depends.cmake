# Read by cpack as it makes the package, so that the package's dependencies are worked out when
# it is made, not when the build was configured: dpkg-shlibdeps (dpkg-dev) finds them from the
# libraries the program links; without it, they are what it finds for a Debian 12 build.
find_program(FAKECMD_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT FAKECMD_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): Depends is Debian 12's list")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), libtinfo6 (>= 6)")
endif()
