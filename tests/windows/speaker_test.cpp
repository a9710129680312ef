// The speaker's bells: each its own beep, one after the other on the speaker's thread while the
// caller goes on, at most pc::kMaxBells sounding or waiting at once. The beep here is one the
// test holds until it lets it end, and counts.
#include "hosts/windows/speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pc/frame.h"

namespace hosts::windows {
namespace {

using namespace std::chrono_literals;

// A beep that sounds until the test ends it, and the count of those begun.
class HeldBeeps {
  public:
    void beep() {
        std::unique_lock lock(mutex_);
        ++begun_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return ended_ >= begun_ || released_; });
    }
    // Ends every beep now and later, so that a failed test does not hold the speaker's end.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Ends the beep that sounds, once one has begun.
    void endOne() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return begun_ > ended_; });
        ++ended_;
        changed_.notify_all();
    }
    // Whether the `n`th beep begins within a few seconds.
    bool begins(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return begun_ >= n; });
    }
    int begun() {
        std::lock_guard lock(mutex_);
        return begun_;
    }
    int ended() {
        std::lock_guard lock(mutex_);
        return ended_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int begun_ = 0;
    int ended_ = 0;
    bool released_ = false;
};

// A speaker that sounds held beeps; at its end the beeps are let go before it waits for them.
struct HeldSpeaker {
    explicit HeldSpeaker(HeldBeeps& held) : beeps(held), speaker([&held] { held.beep(); }) {}
    ~HeldSpeaker() { beeps.release(); }
    HeldBeeps& beeps;
    Speaker speaker;
};

// Ends beeps one at a time until `total` have ended, and checks that no more begins: the
// speaker has stopped after the last, given a moment to begin a wrong one.
void EndUntil(HeldBeeps& beeps, int total) {
    while (beeps.ended() < total) beeps.endOne();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(beeps.begun(), total);
}

TEST(Speaker, EachBellBeepsInTurnWhileTheCallerGoesOn) {
    HeldBeeps beeps;
    HeldSpeaker held(beeps);
    Speaker& speaker = held.speaker;
    speaker.ring(3);  // returns with the first beep still sounding
    ASSERT_TRUE(beeps.begins(1));
    EXPECT_EQ(beeps.begun(), 1);  // the others wait behind it
    speaker.ring(2);
    EndUntil(beeps, 5);
}

TEST(Speaker, AtMostTheCapSoundOrWaitAtOnce) {
    struct Case {
        const char* what;
        int firstRing;
        int secondRing;
        int heard;
    };
    const Case cases[] = {
        {"one frame's many bells", pc::kMaxBells + 9, 0, pc::kMaxBells},
        {"two frames' bells over the cap together", 10, 10, pc::kMaxBells},
        {"exactly the cap", pc::kMaxBells - 1, 1, pc::kMaxBells},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldBeeps beeps;
        HeldSpeaker held(beeps);
        Speaker& speaker = held.speaker;
        speaker.ring(c.firstRing);
        ASSERT_TRUE(beeps.begins(1));
        speaker.ring(c.secondRing);
        EndUntil(beeps, c.heard);
    }
}

TEST(Speaker, BellsRungAfterTheLastBeepSoundAgain) {
    HeldBeeps beeps;
    HeldSpeaker held(beeps);
    Speaker& speaker = held.speaker;
    speaker.ring(pc::kMaxBells + 4);
    EndUntil(beeps, pc::kMaxBells);
    speaker.ring(2);
    EndUntil(beeps, pc::kMaxBells + 2);
}

}  // namespace
}  // namespace hosts::windows
