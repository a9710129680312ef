#include "hosts/posix/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "hosts/posix/files.h"
#include "hosts/posix/restore.h"
#include "hosts/posix/signal_actions.h"
#include "hosts/posix/standard_streams.h"

namespace hosts::posix {
namespace {

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;

// The self-pipe: a handler whose signal the program must act on writes a byte to it, so that a
// wait that began after the program last looked at the flags still wakes (a signal that lands
// just before the wait interrupts nothing). Both ends never block; a full pipe wakes already.
volatile std::sig_atomic_t wakeWriteEnd = -1;
int wakeReadEnd = -1;

void Wake() {
    const int fd = wakeWriteEnd;
    if (fd < 0) return;
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t written = ::write(fd, "", 1);
    errno = savedErrno;
}

enum class Handling {
    End,       // from outside, or the program's own fault: put everything back, then die by it
    Stop,      // SIGTSTP: put the terminal back, stop; the continue takes it over again
    Continue,  // SIGCONT
    Resize,    // SIGWINCH
    Ignore,    // its effect comes back as an error of the call that caused it
};

struct SignalRule {
    int signal;
    Handling handling;
};

// Every signal whose default would end the process, or that the program acts on. The real-time
// signals, all ending the process by default, follow the table: 32 to 64, the C library's own
// two included. SIGKILL and SIGSTOP cannot be caught; SIGCHLD and SIGURG do nothing by default;
// SIGTTIN and SIGTTOU keep their default stop.
constexpr SignalRule kSignalRules[] = {
    {SIGHUP, Handling::End},
    {SIGINT, Handling::End},
    {SIGQUIT, Handling::End},
    {SIGTERM, Handling::End},
    {SIGUSR1, Handling::End},
    {SIGUSR2, Handling::End},
    {SIGALRM, Handling::End},
    {SIGVTALRM, Handling::End},
    {SIGPROF, Handling::End},
    {SIGIO, Handling::End},
    {SIGPWR, Handling::End},
    {SIGSTKFLT, Handling::End},
    {SIGXCPU, Handling::End},
    // The program's own faults. Blocked in every handler, one that strikes there meets its
    // default at once.
    {SIGSEGV, Handling::End},
    {SIGBUS, Handling::End},
    {SIGFPE, Handling::End},
    {SIGILL, Handling::End},
    {SIGABRT, Handling::End},
    {SIGSYS, Handling::End},
    {SIGTRAP, Handling::End},
    {SIGTSTP, Handling::Stop},
    {SIGCONT, Handling::Continue},
    {SIGWINCH, Handling::Resize},
    // A write past the file-size limit fails with EFBIG and becomes a run-time error.
    {SIGXFSZ, Handling::Ignore},
    // A closed pipe on the output loses the output, nothing else.
    {SIGPIPE, Handling::Ignore},
};

// Every end runs with every other signal held back, so that a second end waits until the
// first has put the terminal back; the one that ends the process is let through last.
[[noreturn]] void DieBy(int sig) {
    SetSignalMask(kEverySignal);
    MarkLeaving();
    PutBackTerminalFromSignal();
    FlushOutputFromSignal();
    CloseOpenFilesFromSignal();
    SetSignalAction(sig, SIG_DFL, kEverySignal);
    SetSignalMask(kEverySignal & ~SignalBit(sig));
    RaiseSignal(sig);
    _exit(128 + sig);  // not reached: every signal here ends the process by default
}

void OnEnd(int sig) {
    DieBy(sig);
}

// In an orphaned process group (a session leader: started by setsid, by a terminal emulator,
// by tmux) the kernel drops the stop, so the raise returns at once; either way the program
// runs on from here and takes the terminal back.
void OnStop(int) {
    if (Leaving()) return;
    const int savedErrno = errno;
    PutBackTerminalFromSignal();
    SetSignalAction(SIGTSTP, SIG_DFL, kEverySignal);
    const SignalSet mask = SetSignalMask(BlockedSignals() & ~SignalBit(SIGTSTP));
    RaiseSignal(SIGTSTP);  // stops here, unless the kernel drops it
    SetSignalMask(mask);
    SetSignalAction(SIGTSTP, OnStop, kEverySignal);
    RetakeTerminalFromSignal();
    continued = 1;
    Wake();
    errno = savedErrno;
}

void OnContinue(int) {
    if (Leaving()) return;
    const int savedErrno = errno;
    RetakeTerminalFromSignal();
    continued = 1;
    Wake();
    errno = savedErrno;
}

void OnResize(int) {
    resized = 1;
    Wake();
}

// How each kind of handling is installed. Every handler runs with all signals blocked.
struct Installation {
    void (*handler)(int);
    int flags;
};

Installation InstallationOf(Handling handling) {
    switch (handling) {
        case Handling::End:
            return {OnEnd, 0};
        case Handling::Stop:
            return {OnStop, 0};
        case Handling::Continue:
            return {OnContinue, SA_RESTART};
        case Handling::Resize:
            return {OnResize, 0};
        case Handling::Ignore:
            return {SIG_IGN, 0};
    }
    return {SIG_DFL, 0};
}

void InstallSignalHandler(int sig, Handling handling) {
    const Installation how = InstallationOf(handling);
    SetSignalAction(sig, how.handler, kEverySignal, how.flags);
}

// Whether the kernel hands core dumps to a program (a core_pattern of "|..."); else it writes
// them as files, in the current directory unless the pattern names another.
bool CoresGoToAProgram() {
    const int fd = ::open("/proc/sys/kernel/core_pattern", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char first = 0;
    const bool piped = ::read(fd, &first, 1) == 1 && first == '|';
    ::close(fd);
    return piped;
}

}  // namespace

void KeepCoresOutOfTheDirectory() {
    if (CoresGoToAProgram()) return;
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void InstallSignalHandlers() {
    for (const SignalRule& rule : kSignalRules) InstallSignalHandler(rule.signal, rule.handling);
    for (int sig = kFirstRealTimeSignal; sig <= kLastSignal; ++sig)
        InstallSignalHandler(sig, Handling::End);
}

int SignalWakeFd() {
    if (wakeReadEnd >= 0) return wakeReadEnd;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    wakeReadEnd = ends[0];
    wakeWriteEnd = ends[1];
    return wakeReadEnd;
}

bool TakeResized() {
    const bool was = resized != 0;
    resized = 0;
    return was;
}

bool TakeContinued() {
    const bool was = continued != 0;
    continued = 0;
    return was;
}

void EndByHangUp() {
    DieBy(SIGHUP);
}

}  // namespace hosts::posix
