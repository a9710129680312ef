// Asks the terminal at start how its cursor and the palette entries the run sets look, so that
// every end can leave them so.
#pragma once

#include "terminal/capabilities.h"

namespace hosts::posix {

// The longest wait for the answers. Terminals that answer none of the queries still answer
// DA1, which ends the wait at once.
inline constexpr int kStartReplyWaitMs = 80;

// Sends the queries and DA1 to `screenFd` and reads the answers from `keyboardFd`, in raw mode
// for that moment, within kStartReplyWaitMs. Nothing where either is not a terminal or the
// capabilities say not to ask. Whatever else arrives meanwhile is dropped, as typed-ahead keys
// are at start.
terminal::FoundAtStart QueryTerminal(int keyboardFd, int screenFd,
                                     const terminal::Capabilities& caps);

}  // namespace hosts::posix
