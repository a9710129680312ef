// The file calls of one fake format step written out bare, for the benchmarks to compare the
// step with. Both work on JUNK.FIL in the current directory, which must exist.
#pragma once

namespace bench {

inline constexpr float kWaitPasses = 150;  // the counted wait of a step that does not write

// The calls the step makes, as the program makes them: getcwd; the pin (open with O_PATH), its
// fstat and mount id, the directory's stat and mount id; the test that /proc/self/fd names the
// pin; where the file holds two bytes, their read through it; the reopen for writing through it
// and its fstat; the close of the pin; lseek and ftruncate, the write of the line end on a
// writing step, fsync, close. (tests/bench checks that the lists are the same.)
void SameCallsStep(bool writing);

// The least calls that leave the file as the step does: open(O_TRUNC), the write on a writing
// step, fsync, close.
void MinimalStep(bool writing);

}  // namespace bench
