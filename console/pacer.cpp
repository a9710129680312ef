/*
 * Spaces out repeated steps by sleeping off whatever the step's own work left of the minimum time.
 */
#include "console/pacer.h"

#include <thread>

namespace console {

Pacer::Pacer(Clock::duration minimum, Now now, Sleep sleep)
    : minimum_(minimum), now_(std::move(now)), sleep_(std::move(sleep)) {}

void Pacer::defaultSleep(Clock::duration d) {
    std::this_thread::sleep_for(d);
}

void Pacer::step() {
    Clock::time_point now = now_();
    if (last_ && now < *last_ + minimum_) {
        sleep_(*last_ + minimum_ - now);
        // The mark is the due time, not the clock after waking, so oversleeping does not add up:
        // with a minimum of 50 ms, a mark at 100 and a call at 120 sleep 30 and mark 150.
        now = *last_ + minimum_;
    }
    last_ = now;
}

}  // namespace console
