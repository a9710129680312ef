/*
 * Each step sleeps until the time the previous one set, then sets the next.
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
    if (due_ && now < *due_) {
        sleep_(*due_ - now);
        // Counting from the due time keeps an overlong sleep from delaying later steps.
        now = *due_;
    }
    const bool onSchedule = due_ && now - *due_ <= catchUp_;
    due_ = (onSchedule ? *due_ : now) + minimum_;
}

}  // namespace console
