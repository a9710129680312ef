/*
 * Sends the start queries, then lets the keyboard's own wait take in the answers.
 */
#include "hosts/posix/start_query.h"

#include <chrono>
#include <string>

#include "hosts/posix/bounded_write.h"

namespace hosts::posix {

void AskAndWait(int screenFd, Keyboard& keyboard, const terminal::StartReplies& replies) {
    const std::string queries = replies.queries();
    WriteAll(screenFd, queries.data(), queries.size());
    // `replies` is const here but changes during the wait, as the caller's reply handler feeds the
    // same object.
    keyboard.waitUntil([&] { return replies.fenced(); },
                       std::chrono::milliseconds(kStartReplyWaitMs));
}

}  // namespace hosts::posix
