# Cross-building the Windows edition on Debian with MinGW-w64 (g++-mingw-w64-x86-64-posix): a
# 64-bit console program. The POSIX thread model is the one whose C++ library has std::thread
# and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FAKECMD_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FAKECMD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FAKECMD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FAKECMD_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${FAKECMD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One exe that needs no runtime DLL: the C++ library, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
