#include "hosts/posix/bounded_write.h"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "hosts/posix/retry.h"
#include "hosts/posix/signal_actions.h"

namespace hosts::posix {
namespace {

// The timer ticks this often, so that a write that began just after a tick is cut short by the
// next one.
constexpr long kTickUs = 10000;

long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Waits for room until the deadline, for a descriptor someone else set to O_NONBLOCK; false
// when none came.
bool WaitForRoom(int fd, long deadline) {
    for (;;) {
        const long left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return (p.revents & POLLOUT) != 0;
        if (n == 0 || errno != EINTR) return false;
    }
}

volatile sig_atomic_t alarmFromOutside = 0;

// Only interrupts the write; the timer's own ticks come from the kernel.
void OnTick(int, siginfo_t* info, void*) {
    if (info->si_code != SI_KERNEL) alarmFromOutside = 1;
}

// The ticking timer and its handler, for the time of the writes; the end's handler for SIGALRM
// and the mask are back afterwards.
class Ticker {
  public:
    Ticker() {
        alarmFromOutside = 0;
        saved_ = CurrentSignalAction(SIGALRM);
        SetSignalInfoAction(SIGALRM, OnTick, kEverySignal);
        const itimerval tick{{0, kTickUs}, {0, kTickUs}};
        setitimer(ITIMER_REAL, &tick, &savedTimer_);
        mask_ = SetSignalMask(BlockedSignals() & ~SignalBit(SIGALRM));
    }
    ~Ticker() {
        // A tick that came meanwhile is taken while SIGALRM is still let through.
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        SetSignalMask(mask_ | SignalBit(SIGALRM));
        PutBackSignalAction(SIGALRM, saved_);
        setitimer(ITIMER_REAL, &savedTimer_, nullptr);
        SetSignalMask(mask_);
        if (alarmFromOutside) RaiseSignal(SIGALRM);
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

  private:
    SignalAction saved_ = {};
    itimerval savedTimer_ = {};
    SignalSet mask_ = 0;
};

}  // namespace

bool WriteWithin(int fd, const char* bytes, std::size_t length, int waitMs) {
    const int savedErrno = errno;
    const long deadline = NowMs() + waitMs;
    {
        Ticker ticker;
        while (length > 0 && NowMs() < deadline) {
            const ssize_t n = ::write(fd, bytes, length);
            if (n > 0) {
                bytes += n;
                length -= static_cast<std::size_t>(n);
            } else if (n == 0 ||
                       (errno != EINTR && (errno != EAGAIN || !WaitForRoom(fd, deadline)))) {
                break;
            }
        }
    }
    errno = savedErrno;
    return length == 0;
}

void WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, bytes, length); });
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

}  // namespace hosts::posix
