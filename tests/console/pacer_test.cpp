#include "console/pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace console {
namespace {

using namespace std::chrono_literals;

// A clock that only moves when the test moves it or the pacer sleeps.
struct FakeTime {
    Pacer::Clock::time_point now{};
    std::vector<Pacer::Clock::duration> sleeps;

    Pacer pacer(Pacer::Clock::duration minimum) {
        return Pacer(
            minimum, [this] { return now; },
            [this](Pacer::Clock::duration d) {
                sleeps.push_back(d);
                now += d;
            });
    }
};

TEST(Pacer, SleepsOnlyWhatTheWorkLeftOfTheStep) {
    FakeTime time;
    Pacer pacer = time.pacer(20ms);
    ASSERT_TRUE(pacer.paces());
    pacer.step();     // the first mark starts the count
    time.now += 5ms;  // a step whose file work took 5 ms
    pacer.step();
    time.now += 30ms;  // a slow step: no sleep at all
    pacer.step();
    time.now += 19ms;
    pacer.step();
    EXPECT_EQ(time.sleeps, (std::vector<Pacer::Clock::duration>{15ms, 1ms}));
}

TEST(Pacer, StepsNeverAddUpToLessThanTheMinimum) {
    FakeTime time;
    Pacer pacer = time.pacer(20ms);
    Pacer::Clock::time_point start = time.now;
    pacer.step();
    for (int i = 0; i < 2476; ++i) {
        time.now += std::chrono::microseconds(i % 7 * 1000);
        pacer.step();
    }
    EXPECT_GE(time.now - start, 2476 * 20ms);
}

// A page in a hidden tab: its timer wakes the steps once a second instead of every 20 ms.
TEST(Pacer, ACatchingUpPacerRunsTheStepsThatAreDueAtOnce) {
    FakeTime time;
    Pacer pacer = time.pacer(20ms);
    pacer.catchUpWithin(60s);
    pacer.step();
    time.now += 1s;  // the step's sleep came back a second late
    int atOnce = 0;
    while (time.sleeps.empty()) {
        pacer.step();
        ++atOnce;
    }
    EXPECT_EQ(atOnce, 51);  // the late step, the 49 due meanwhile, and the one that waits
    EXPECT_EQ(time.sleeps, std::vector<Pacer::Clock::duration>{20ms});
}

TEST(Pacer, ALagBeyondTheCatchUpIsNotMadeUp) {
    FakeTime time;
    Pacer pacer = time.pacer(20ms);
    pacer.catchUpWithin(60s);
    pacer.step();
    time.now += 61s;  // a computer asleep in the middle of a format
    pacer.step();
    pacer.step();
    EXPECT_EQ(time.sleeps, std::vector<Pacer::Clock::duration>{20ms});
}

TEST(Pacer, ZeroMinimumRunsFlatOut) {
    FakeTime time;
    Pacer pacer = time.pacer(0ms);
    EXPECT_FALSE(pacer.paces());
    pacer.step();
    pacer.step();
    EXPECT_TRUE(time.sleeps.empty());
}

}  // namespace
}  // namespace console
