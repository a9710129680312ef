// Keeps a repeated step from running faster than a minimum time per step: the work of the step
// counts toward it, and only what is left is slept.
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
    // Marks the start of a step, first sleeping until the minimum time since the previous mark
    // has passed.
    void step();

  private:
    static void defaultSleep(Clock::duration d);

    Clock::duration minimum_;
    Now now_;
    Sleep sleep_;
    std::optional<Clock::time_point> last_;
};

}  // namespace console
