// Memory for throwing bad_alloc. The C++ runtime takes the memory of an exception from the heap,
// or when that is exhausted from an emergency pool it allocates as the program loads; where
// memory is short already then, there is no pool, and a bad_alloc with nothing left to throw it
// in ends the program in terminate. A block held from the start is given up by the first
// allocation that fails, just before it throws.
#pragma once

namespace hosts::posix {

// Holds the block and has operator new give it up when it fails. False, holding nothing, where
// not even the block can be had: the start has run out of memory. Once, first thing in main.
bool HoldExceptionReserve();

}  // namespace hosts::posix
