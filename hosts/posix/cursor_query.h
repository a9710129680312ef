// Asks the terminal at start how its cursor looks, so that every end can leave it so.
#pragma once

#include "terminal/capabilities.h"

namespace platform {

// The longest wait for the answers. Terminals that answer none of the queries still answer
// DA1, which ends the wait at once.
inline constexpr int kCursorReplyWaitMs = 80;

// Sends the cursor queries and DA1 to `screenFd` and reads the answers from `keyboardFd`, in
// raw mode for that moment, within kCursorReplyWaitMs. Nothing where either is not a terminal
// or the capabilities say not to ask. Whatever else arrives meanwhile is
// dropped, as typed-ahead keys are at start.
CursorFound QueryCursor(int keyboardFd, int screenFd, const Capabilities& caps);

}  // namespace platform
