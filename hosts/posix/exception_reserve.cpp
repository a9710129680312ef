#include "hosts/posix/exception_reserve.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace hosts::posix {
namespace {

// Room for a few exceptions in flight at once, with the runtime's header of each.
constexpr std::size_t kReserveSize = 16 * 1024;

void* reserve = nullptr;

// Called by operator new when the allocator has failed: with the block given back, the throw
// finds its memory. Every later failure throws as well; the block's memory, and that of each
// exception caught since, is there for the throw again.
void GiveUpReserveAndThrow() {
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
}

}  // namespace

bool HoldExceptionReserve() {
    reserve = std::malloc(kReserveSize);
    if (reserve == nullptr) return false;
    std::set_new_handler(GiveUpReserveAndThrow);
    return true;
}

}  // namespace hosts::posix
