# The hardening a Debian package build gets (what dpkg-buildflags gives and lintian looks for):
# stack protector and clash protection, control-flow protection, fortified C library calls and
# a read-only relocation table bound at start. Left out under the sanitizers, which bring their
# own checks and do not mix with fortified calls.
include(CheckCXXCompilerFlag)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT FAKECMD_SANITIZE)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "FAKECMD_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
  # Fortified calls need the optimizer; a build without it would only get a warning per file.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
