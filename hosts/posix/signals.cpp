#include "hosts/posix/signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/files.h"
#include "hosts/posix/restore.h"
#include "hosts/posix/standard_streams.h"

namespace platform {
namespace {

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;

enum class Handling {
    End,       // from outside: put everything back, then die by it
    Fault,     // raised by the program's own fault: the same, and the default comes back at once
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
// signals, all ending the process by default, follow the table (their numbers are known only at
// run time). SIGKILL and SIGSTOP cannot be caught; SIGCHLD and SIGURG do nothing by default;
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
    {SIGSEGV, Handling::Fault},
    {SIGBUS, Handling::Fault},
    {SIGFPE, Handling::Fault},
    {SIGILL, Handling::Fault},
    {SIGABRT, Handling::Fault},
    {SIGSYS, Handling::Fault},
    {SIGTRAP, Handling::Fault},
    {SIGTSTP, Handling::Stop},
    {SIGCONT, Handling::Continue},
    {SIGWINCH, Handling::Resize},
    // A write past the file-size limit fails with EFBIG and becomes a run-time error.
    {SIGXFSZ, Handling::Ignore},
    // A closed pipe on the output loses the output, nothing else.
    {SIGPIPE, Handling::Ignore},
};

[[noreturn]] void DieBy(int sig) {
    MarkLeaving();
    PutBackTerminalFromSignal();
    FlushOutputFromSignal();
    CloseOpenFilesFromSignal();
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: every signal here ends the process by default
}

void OnEnd(int sig) {
    DieBy(sig);
}

void OnStop(int) {
    if (Leaving()) return;
    const int savedErrno = errno;
    PutBackTerminalFromSignal();
    struct sigaction dfl = {}, own = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &own);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here; the continue handler runs first when it goes on
    sigprocmask(SIG_BLOCK, &set, nullptr);
    sigaction(SIGTSTP, &own, nullptr);
    errno = savedErrno;
}

void OnContinue(int) {
    if (Leaving()) return;
    const int savedErrno = errno;
    RetakeTerminalFromSignal();
    continued = 1;
    errno = savedErrno;
}

void OnResize(int) {
    resized = 1;
}

// How each kind of handling is installed. An end blocks every other signal while it puts
// things back, so that a second end cannot cut the first short; a fault may strike again in
// its own handler and then meets the default.
struct Installation {
    void (*handler)(int);
    int flags;
    bool blockAll;
};

Installation InstallationOf(Handling handling) {
    switch (handling) {
        case Handling::End:
            return {OnEnd, 0, true};
        case Handling::Fault:
            return {OnEnd, static_cast<int>(SA_RESETHAND | SA_NODEFER), false};
        case Handling::Stop:
            return {OnStop, 0, false};
        case Handling::Continue:
            return {OnContinue, SA_RESTART, false};
        case Handling::Resize:
            return {OnResize, 0, false};
        case Handling::Ignore:
            return {SIG_IGN, 0, false};
    }
    return {SIG_DFL, 0, false};
}

void InstallSignalHandler(int sig, Handling handling) {
    const Installation how = InstallationOf(handling);
    struct sigaction action = {};
    action.sa_handler = how.handler;
    action.sa_flags = how.flags;
    if (how.blockAll) {
        sigfillset(&action.sa_mask);
    } else {
        sigemptyset(&action.sa_mask);
    }
    sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
    for (const SignalRule& rule : kSignalRules) InstallSignalHandler(rule.signal, rule.handling);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) InstallSignalHandler(sig, Handling::End);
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

}  // namespace platform
