// An allocator that fails, loaded into fakecmd with LD_PRELOAD: from the N-th allocation on
// (N from FAKECMD_FAIL_ALLOCATION_FROM) every one fails, as memory that has run out for good.
// Counting starts once the terminfo entry has been read: ncurses' setupterm crashes when an
// allocation inside it fails, a fault of the library that the program cannot mend.
#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

long failFrom = 0;  // 0: never
bool armed = false;
long counted = 0;

bool Fails() {
    if (!armed || failFrom <= 0 || ++counted < failFrom) return false;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    return Fails() ? nullptr : __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    return Fails() ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* old, std::size_t size) {
    return Fails() ? nullptr : __libc_realloc(old, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return Fails() ? nullptr : __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    return Fails() ? nullptr : __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* block = Fails() ? nullptr : __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}

// The program drops the terminfo entry as soon as it has read it.
int del_curterm(void* terminal) {
    using DelCurterm = int (*)(void*);
    static const auto real = reinterpret_cast<DelCurterm>(dlsym(RTLD_NEXT, "del_curterm"));
    const int result = real(terminal);
    if (const char* from = std::getenv("FAKECMD_FAIL_ALLOCATION_FROM")) failFrom = std::atol(from);
    armed = true;
    return result;
}

}  // extern "C"
