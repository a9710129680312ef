// Asks the terminal at start how its cursor, colours and palette look. The answers are read by
// the keyboard with the keys, so that a key typed meanwhile stays a key and an answer never
// becomes one; the wait ends once every answer has come, or after a moment at most.
#pragma once

#include "hosts/posix/keyboard.h"
#include "terminal/start_replies.h"

namespace hosts::posix {

// The longest wait for the answers. Terminals that answer none of the queries still answer
// DA1, which ends the wait at once. Answers that come later are still believed (see Terminal).
inline constexpr int kStartReplyWaitMs = 80;

// Writes the questions of `replies` to `screenFd` and reads from `keyboard`, whose reply
// handler hands each answer to `replies`, until all have come or the wait is over. In raw
// mode, so that no key is a signal and nothing is echoed.
void AskAndWait(int screenFd, Keyboard& keyboard, const terminal::StartReplies& replies);

}  // namespace hosts::posix
