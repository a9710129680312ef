#include "hosts/posix/restore.h"

#include <termios.h>

#include <atomic>
#include <string>

#include "hosts/posix/bounded_write.h"
#include "hosts/posix/signal_actions.h"
#include "terminal/render/encoding.h"

namespace hosts::posix {
namespace {

// Raw mode: every byte reaches the program at once, unchanged, and nothing is echoed.
termios RawFrom(termios modes) {
    // No break to SIGINT, no parity marks or stripping, no CR/NL translation, no flow control.
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the renderer's bytes go out as they are
    // No echo, no line editing, no signals from keys, no literal-next.
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// What the ends need, in plain static storage so that a signal handler can reach it. Written
// once, before the signal handlers are installed, and never changed afterwards.
struct SavedTerminal {
    static constexpr int kMaxFds = 2;  // the keyboard's and the screen's
    int fds[kMaxFds] = {-1, -1};
    termios found[kMaxFds] = {};
    termios raw[kMaxFds] = {};
    int count = 0;
    int screen = -1;
    // Into strings built once and kept for the whole run, whatever their length.
    const char* enter = nullptr;
    std::size_t enterLength = 0;
    const char* leave = nullptr;  // CAN, then the leave sequence
    std::size_t leaveLength = 0;
};
SavedTerminal saved;
// The sequences the record points into; the normal exit uses the leave without the CAN. Made by
// the first record, not as the program loads, where memory that runs out cannot be caught.
// Never destroyed: a signal that comes while the exit runs the static destructors still finds
// them.
struct Sequences {
    std::string enter;
    std::string signalLeave;
    std::string leave;
};
Sequences* sequences = nullptr;

std::atomic<bool> leaving = false;
// Set once the normal end has put the terminal back: a signal that comes while the exit runs
// then has nothing left to put back.
std::atomic<bool> putBack = false;
static_assert(std::atomic<bool>::is_always_lock_free, "read by signal handlers");

void SaveModes(std::initializer_list<int> fds) {
    for (int fd : fds) {
        if (fd < 0 || saved.count == SavedTerminal::kMaxFds) continue;
        bool repeat = false;
        for (int i = 0; i < saved.count; ++i) repeat = repeat || saved.fds[i] == fd;
        termios modes = {};
        if (repeat || tcgetattr(fd, &modes) != 0) continue;
        saved.fds[saved.count] = fd;
        saved.found[saved.count] = modes;
        saved.raw[saved.count] = RawFrom(modes);
        ++saved.count;
    }
}

void PutModesBack(int when) {
    for (int i = saved.count - 1; i >= 0; --i) tcsetattr(saved.fds[i], when, &saved.found[i]);
}

// Room for CUP with two numbers of an int each: the end of the program needs no memory it
// does not already hold.
constexpr std::size_t kCursorToRoom = 32;

}  // namespace

void RecordTerminal(std::initializer_list<int> fds, int screenFd,
                    const terminal::Capabilities& caps) {
    SaveModes(fds);
    saved.screen = screenFd;
    RecordSequences(caps);
}

// The new sequences are made first; the record is switched to them with every signal held
// back, so that a handler finds either the old ones or the new, whole.
void RecordSequences(const terminal::Capabilities& caps) {
    auto* made = new Sequences{terminal::EnterSequence(caps), terminal::SignalLeaveSequence(caps),
                               terminal::LeaveSequence(caps)};
    const SignalSet mask = SetSignalMask(kEverySignal);
    Sequences* const old = sequences;
    sequences = made;
    saved.enter = made->enter.data();
    saved.enterLength = made->enter.size();
    saved.leave = made->signalLeave.data();
    saved.leaveLength = made->signalLeave.size();
    SetSignalMask(mask);
    delete old;
}

void EnterRawMode() {
    for (int i = 0; i < saved.count; ++i) tcsetattr(saved.fds[i], TCSAFLUSH, &saved.raw[i]);
}

void WriteEnterSequence() {
    if (saved.screen >= 0) WriteAll(saved.screen, saved.enter, saved.enterLength);
}

void PutBackTerminal(int row, int col) {
    MarkLeaving();
    if (saved.screen >= 0) {
        tcflow(saved.screen, TCOON);
        char cursorTo[kCursorToRoom];
        terminal::render::Encoder encoder(cursorTo, sizeof cursorTo);
        terminal::render::Cup(encoder, {row, col});
        WriteAll(saved.screen, cursorTo, encoder.length());
        WriteAll(saved.screen, sequences->leave.data(), sequences->leave.size());
    }
    PutModesBack(TCSADRAIN);
    putBack = true;
}

void PutBackTerminalInPlace() {
    MarkLeaving();
    if (saved.screen >= 0) {
        tcflow(saved.screen, TCOON);
        WriteAll(saved.screen, sequences->leave.data(), sequences->leave.size());
    }
    PutModesBack(TCSADRAIN);
    putBack = true;
}

void MarkLeaving() {
    leaving = true;
}

bool Leaving() {
    return leaving;
}

// What a stalled reader has not taken yet is discarded first, so that the reset is what it
// reads next however long it stalls, and it has room to go at once. Output that flow control
// stopped (another program's tcflow, XOFF from a serial line) is started again: else none of
// the reset would ever arrive.
void PutBackTerminalFromSignal() {
    if (putBack) return;
    PutModesBack(TCSANOW);
    if (saved.screen < 0) return;
    tcflush(saved.screen, TCOFLUSH);
    tcflow(saved.screen, TCOON);
    WriteWithin(saved.screen, saved.leave, saved.leaveLength);
}

void RetakeTerminalFromSignal() {
    if (Leaving()) return;
    for (int i = 0; i < saved.count; ++i) tcsetattr(saved.fds[i], TCSANOW, &saved.raw[i]);
    if (saved.screen >= 0) WriteAll(saved.screen, saved.enter, saved.enterLength);
}

}  // namespace hosts::posix
