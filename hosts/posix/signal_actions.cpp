#include "hosts/posix/signal_actions.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace hosts::posix {
namespace {

// struct sigaction as the kernel takes it.
using KernelAction = SignalAction;

long KernelSigaction(int sig, const KernelAction* action, KernelAction* old) {
    return syscall(SYS_rt_sigaction, sig, action, old, sizeof(SignalSet));
}

// What the C library adds to every action it installs: on most machines the restorer, the code
// through which a handler returns. Taken from an action the library installed itself, on SIGURG
// with its default (nothing), which the program keeps.
KernelAction libraryForm = {};
bool libraryFormTaken = false;

const KernelAction& LibraryForm() {
    if (!libraryFormTaken) {
        struct sigaction plain = {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(SIGURG, &plain, nullptr);
        KernelAction installed = {};
        if (KernelSigaction(SIGURG, nullptr, &installed) == 0) libraryForm = installed;
        libraryFormTaken = true;
    }
    return libraryForm;
}

bool Install(int sig, void* handler, SignalSet blocked, int flags) {
    KernelAction action = LibraryForm();
    action.handler = handler;
    action.flags |= static_cast<unsigned long>(flags);
    action.mask = blocked;
    return KernelSigaction(sig, &action, nullptr) == 0;
}

}  // namespace

bool SetSignalAction(int sig, void (*handler)(int), SignalSet blocked, int flags) {
    return Install(sig, reinterpret_cast<void*>(handler), blocked, flags);
}

bool SetSignalInfoAction(int sig, void (*handler)(int, siginfo_t*, void*), SignalSet blocked,
                         int flags) {
    return Install(sig, reinterpret_cast<void*>(handler), blocked, flags | SA_SIGINFO);
}

SignalAction CurrentSignalAction(int sig) {
    SignalAction action = {};
    KernelSigaction(sig, nullptr, &action);
    return action;
}

void PutBackSignalAction(int sig, const SignalAction& action) {
    KernelSigaction(sig, &action, nullptr);
}

SignalSet SetSignalMask(SignalSet mask) {
    SignalSet old = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, &old, sizeof(SignalSet));
    return old;
}

SignalSet BlockedSignals() {
    SignalSet mask = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, nullptr, &mask, sizeof(SignalSet));
    return mask;
}

void RaiseSignal(int sig) {
    syscall(SYS_tgkill, getpid(), gettid(), sig);
}

}  // namespace hosts::posix
