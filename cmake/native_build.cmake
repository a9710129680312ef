# A native build of this project beside the cross build, for what runs on the build machine
# itself and drives the Windows programs (the end-to-end tests with the libvterm harness, the
# benchmarks): fakecmd_native_build(NAME <target> TARGETS <native targets...> ARGS <-D...>
# DEPENDS <cross targets...>) builds TARGETS in ${CMAKE_BINARY_DIR}/native, with the Linux
# program of the same step time beside them.
include(ExternalProject)
set(FAKECMD_NATIVE_DIR ${CMAKE_BINARY_DIR}/native)

function(fakecmd_native_build)
  cmake_parse_arguments(PARSE_ARGV 0 native "" "NAME" "TARGETS;ARGS;DEPENDS")
  ExternalProject_Add(${native_NAME}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${FAKECMD_NATIVE_DIR}
    CMAKE_ARGS -G Ninja -DFAKECMD_STEP_MS=${FAKECMD_STEP_MS} ${native_ARGS}
               -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    # The host's compilers, not the cross build's.
    CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH=
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${FAKECMD_NATIVE_DIR} --target fakecmd
                  ${native_TARGETS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS ${native_DEPENDS})
endfunction()
