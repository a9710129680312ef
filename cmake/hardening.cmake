# The hardening a Debian package build gets (what dpkg-buildflags gives and lintian looks for):
# stack protector and clash protection, control-flow protection, fortified C library calls and
# a read-only relocation table bound at start. The sanitizers (of the sanitizer and the fuzz
# builds) do not support fortified calls, so those builds go without; FAKECMD_FORTIFIED says
# whether a build has them.
include(CheckCXXCompilerFlag)

set(FAKECMD_FORTIFIED OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "FAKECMD_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  # Fortified calls need the optimizer: a Debug build goes without them too.
  if(NOT FAKECMD_SANITIZE AND NOT FAKECMD_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    set(FAKECMD_FORTIFIED ON)
  endif()
endif()
