# The browser edition's compiler settings for every target of its build, the layers included:
# C++ exceptions (off by default in Emscripten), and the few C++20 pieces its standard library
# lacks, included first in every file.
add_compile_options(-fexceptions "SHELL:-include ${PROJECT_SOURCE_DIR}/hosts/web/cxx20_shim.h")
add_link_options(-fexceptions)
