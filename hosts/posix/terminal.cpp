#include "hosts/posix/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "hosts/posix/bounded_write.h"
#include "hosts/posix/process_capabilities.h"
#include "hosts/posix/restore.h"
#include "hosts/posix/retry.h"
#include "hosts/posix/signals.h"
#include "hosts/posix/standard_streams.h"
#include "hosts/posix/start_query.h"

namespace hosts::posix {
namespace {

constexpr int kExitTerminalUnusable = 2;

// The controlling terminal, at a descriptor above the standard streams' even if one of them
// was closed: the terminal must never pass for a redirected stream.
int OpenControllingTerminal() {
    const int fd =
        RetryOnInterrupt([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    // The copy takes the lowest free number from 3 up. With standard input closed, /dev/tty may
    // open as 0; the copy lands at 3 or above and 0 is freed again.
    const int above = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return above;
}

}  // namespace

Terminal::Terminal()
    : inputIsTerminal_(isatty(STDIN_FILENO) == 1),
      outputIsTerminal_(isatty(STDOUT_FILENO) == 1),
      capabilities_(ReadCapabilities()) {
    screenFd_ = outputIsTerminal_ ? STDOUT_FILENO : OpenControllingTerminal();
    if (inputIsTerminal_) keyboardFd_ = STDIN_FILENO;
}

std::optional<TerminalSize> Terminal::size() const {
    winsize ws = {};
    // A size of zero counts as unknown; putBack would otherwise clamp to a range from 1 to 0.
    if (screenFd_ < 0 || ioctl(screenFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 ||
        ws.ws_col == 0) {
        return std::nullopt;
    }
    return TerminalSize{ws.ws_row, ws.ws_col};
}

terminal::render::RendererOptions Terminal::rendererOptions() const {
    return RendererOptionsFor(capabilities_);
}

void Terminal::requireCursorAddressing() const {
    if (screenFd_ < 0 || capabilities_.addressesCursor) return;
    const char* term = std::getenv("TERM");
    WriteErrorLine(std::string("fakecmd: the terminal (TERM=") + (term ? term : "") +
                   ") cannot place its cursor; the screen needs one that can");
    std::exit(kExitTerminalUnusable);
}

// The handlers are in place before the first byte goes to the terminal, and raw mode before
// the questions: a Ctrl+C or Ctrl+\ typed while the answers are awaited is a key that waits
// for the prompt, never a signal that would leave the terminal as the run had set it. Until the
// answers are in, the record puts back only what the start has changed: the palette is not set
// yet.
void Terminal::takeOver(Keyboard* keyboard) {
    const bool ask = keyboard && screenFd_ >= 0 && capabilities_.queriesAtStart;
    // The questions set a mark as the cursor colour: from then on every end resets it, and the
    // cursor takes the PC's colour for the run.
    if (ask) capabilities_.cursorColour = true;
    terminal::Capabilities beforeAnswers = capabilities_;
    beforeAnswers.paletteSet.clear();
    beforeAnswers.paletteReset.clear();
    RecordTerminal({keyboardFd_, screenFd_}, screenFd_, beforeAnswers);
    InstallSignalHandlers();
    EnterRawMode();
    try {
        if (ask) askAtStart(*keyboard);
        capabilities_ = terminal::WithAnswers(capabilities_, replies_.found(), ask);
        RecordSequences(capabilities_);
    } catch (const std::bad_alloc&) {
        PutBackTerminalInPlace();
        throw;
    }
    started_ = true;
    WriteEnterSequence();
}

// Answers worth no more than the fallbacks: memory that runs out while they are asked for
// only leaves them unasked.
void Terminal::askAtStart(Keyboard& keyboard) {
    try {
        terminal::StartQuestions questions;
        questions.palette = capabilities_.palette == terminal::PaletteSetting::Indexed;
        questions.directColour = capabilities_.colours != terminal::ColourTier::Direct24;
        replies_ = terminal::StartReplies(questions);
        keyboard.setReplyHandler([this](std::string_view reply) { believe(reply); });
        AskAndWait(screenFd_, keyboard, replies_);
    } catch (const std::bad_alloc&) {
        replies_ = terminal::StartReplies();
    }
}

// A terminal answers in order, so an answer that comes late still tells what was there before
// the run changed it: every end from now on puts that back. Where memory runs out for the new
// record, the old one stands.
void Terminal::believe(std::string_view reply) {
    if (!replies_.take(reply) || !started_) return;
    try {
        capabilities_.found = replies_.found();
        RecordSequences(capabilities_);
    } catch (const std::bad_alloc&) {
    }
}

void Terminal::putBack(int row, int col) {
    if (std::optional<TerminalSize> now = size()) {
        // The terminal may have shrunk during the run: row 25 on 20 rows becomes 20.
        row = std::clamp(row, 1, now->rows);
        col = std::clamp(col, 1, now->cols);
    }
    PutBackTerminal(row, col);
}

void Terminal::putBackUndrawn() {
    PutBackTerminalInPlace();
}

void Terminal::write(std::string_view bytes) const {
    if (screenFd_ >= 0) WriteAll(screenFd_, bytes.data(), bytes.size());
}

}  // namespace hosts::posix
