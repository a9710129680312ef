// Signal actions and masks through the kernel's own calls. The C library keeps signals 32 and
// 33 for its threads and refuses them in sigaction, sigaddset and sigprocmask; this program has
// one thread and never cancels one, so it takes them like every other signal. All of it is
// async-signal-safe.
#pragma once

#include <signal.h>

#include <cstdint>

namespace hosts::posix {

// A set of signals as the kernel holds it: bit n-1 stands for signal n.
using SignalSet = std::uint64_t;
inline constexpr SignalSet kEverySignal = ~SignalSet{0};  // the kernel leaves out KILL and STOP

constexpr SignalSet SignalBit(int sig) {
    return SignalSet{1} << (sig - 1);
}

// The first and last signal numbers of the kernel, the C library's own two included.
inline constexpr int kFirstRealTimeSignal = 32;
inline constexpr int kLastSignal = 64;

// Installs `handler` (or SIG_DFL, SIG_IGN) for `sig`, with `blocked` blocked while it runs and
// the SA_ `flags`. The first call needs nothing installed before it; false when refused.
bool SetSignalAction(int sig, void (*handler)(int), SignalSet blocked, int flags = 0);
// The same with a handler that also takes the signal's details (SA_SIGINFO).
bool SetSignalInfoAction(int sig, void (*handler)(int, siginfo_t*, void*), SignalSet blocked,
                         int flags = 0);

// An action as the kernel holds it, to be put back as it was.
struct SignalAction {
    void* handler;
    unsigned long flags;
    void (*restorer)();
    SignalSet mask;
};
SignalAction CurrentSignalAction(int sig);
void PutBackSignalAction(int sig, const SignalAction& action);

// The signal mask of the thread: set to `mask`; the one it replaced comes back.
SignalSet SetSignalMask(SignalSet mask);
SignalSet BlockedSignals();

// Sends `sig` to the program's own thread, whatever its number.
void RaiseSignal(int sig);

}  // namespace hosts::posix
