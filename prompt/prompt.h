// The fake command prompt of drive C: the endless prompt loop and the answer to one line.
#pragma once

namespace prompt {

// Sets up the screen and prompts for ever.
[[noreturn]] void PromptLoop();
// Reads one command line and answers it.
void CommandStep();
// The answer to FORMAT: the warning, then the head and cylinder counters over the disk work.
void FormatShow();
// One step of disk work on the scratch file, for the head counter's `value`.
void DiskTouch(float value);

}  // namespace prompt
