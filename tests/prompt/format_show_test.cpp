// The pace of the fake format on a clock of the test's own: every state of the counters stays on
// the screen for at least the step time, the first and the last included, and the warning is
// shown before the scratch file is first created.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "prompt/prompt.h"
#include "tests/support/edition_files.h"
#include "tests/support/fake_host.h"

namespace prompt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = console::Pacer::Clock;

constexpr Clock::duration kStep = 1000ms;
constexpr int kCounterRow = 6;  // the label line, printed from row 1
constexpr int kWarningRow = 2;

// Each test in an empty directory of its own, where the show creates its scratch file.
class FormatPace : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "format_show_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(home_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path home_, dir_;
};

struct Shown {
    Clock::time_point at;
    std::string counters;
    std::string warning;
    bool scratchFileExists;
};

TEST_F(FormatPace, EveryCounterStateStaysAStepAndTheWarningComesBeforeTheFile) {
    console::FakeConsole fake(80, 25, &support::EditionFiles());
    Clock::time_point now{};
    fake.console.pacer = console::Pacer(
        kStep, [&] { return now; }, [&](Clock::duration d) { now += d; });
    std::vector<Shown> shown;
    fake.host.onShow = [&] {
        shown.push_back(
            {now, fake.row(kCounterRow), fake.row(kWarningRow), fs::exists("JUNK.FIL")});
    };

    FormatShow();

    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().warning, "WARNING, ALL DATA ON NON-REMOVEABLE DISK");
    EXPECT_FALSE(shown.front().scratchFileExists)
        << "the file was opened before the warning showed";
    EXPECT_EQ(shown.front().counters, "Head: 1   Cylinder: 1");

    // A state lasts from its first showing to the next state's; the last one to the end of the
    // show.
    int states = 0;
    for (std::size_t i = 0; i < shown.size(); ++states) {
        std::size_t next = i;
        while (next < shown.size() && shown[next].counters == shown[i].counters) ++next;
        const Clock::time_point end = next < shown.size() ? shown[next].at : now;
        EXPECT_GE(end - shown[i].at, kStep) << shown[i].counters;
        i = next;
    }
    EXPECT_EQ(states, 619 * 4);
    EXPECT_EQ(shown.back().counters, "Head: 619 Cylinder: 4");
}

}  // namespace
}  // namespace prompt
