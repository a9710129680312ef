// Keeps a repeated step from running faster than a minimum time per step: the work of the step
// counts toward it, and only what is left is slept. Where a step can start late for a long time
// (a page in a hidden tab, whose timers the browser wakes once a second), the pacer can catch up
// instead: the steps keep their times, and those that are due run at once.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace console {

class Pacer {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using Sleep = std::function<void(Clock::duration)>;

    explicit Pacer(Clock::duration minimum, Now now = Clock::now, Sleep sleep = defaultSleep);

    bool paces() const { return minimum_ > Clock::duration::zero(); }
    // Catches up on a step that starts late by up to `limit`: the steps after it run without
    // sleeping until they are on time again. A later start moves the steps after it, as does
    // any late start without this.
    void catchUpWithin(Clock::duration limit) { catchUp_ = limit; }
    // Marks the start of a step, first sleeping until the step is due: the minimum time after
    // the previous one.
    void step();

  private:
    static void defaultSleep(Clock::duration d);

    Clock::duration minimum_;
    Now now_;
    Sleep sleep_;
    Clock::duration catchUp_ = Clock::duration::zero();
    std::optional<Clock::time_point> due_;
};

}  // namespace console
