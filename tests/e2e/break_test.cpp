// The break keys: Ctrl+C and Ctrl+Break end fakecmd with "*Break*" and a wait for a key, at
// the prompt and when typed while the fake format runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

constexpr const char* kHitAnyKey = "Hit any key to return to system";
constexpr int kLabelRow = 7;  // "format" typed at the first prompt puts "Head:" on row 7
constexpr int kShowMs = 60000;

// After the wait: status 0 and the terminal as it was, the cursor shown below the wait prompt.
void expectCleanEnd(Session& s, const std::string& endKey, int hitAnyKeyRow) {
    s.settle(300);
    ASSERT_TRUE(s.running()) << "the wait ended without a key";
    s.key(endKey);
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    const Cursor cursor = s.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, hitAnyKeyRow + 1);
    EXPECT_EQ(cursor.col, 1);
}

// ---- At the prompt ----------------------------------------------------------------------------

struct AtPrompt {
    const char* name;
    const char* typed;              // typed first, on its own
    std::vector<std::string> keys;  // then these keys, one by one
    const char* firstRow;
    const char* endKey;  // the key that ends the wait
};

void PrintTo(const AtPrompt& c, std::ostream* os) {
    *os << c.name;
}

const AtPrompt kAtPrompt[] = {
    {"CtrlCAfterDir", "dir", {"Ctrl+c"}, "C:\\>dir*Break*", "Enter"},
    {"CtrlCAtEmptyPrompt", "", {"Ctrl+c"}, "C:\\>*Break*", "x"},
    {"CtrlCInsideTheText", "dir", {"Left", "Left", "Ctrl+c"}, "C:\\>dir*Break*", "F1"},
    {"CtrlBreakAfterDir", "dir", {"Ctrl+Break"}, "C:\\>dir*Break*", "Ctrl+c"},
    {"CtrlBreakInsideTheText", "dir", {"Home", "Ctrl+Break"}, "C:\\>dir*Break*", "Ctrl+Break"},
};

class BreakAtPrompt : public ::testing::TestWithParam<AtPrompt> {};

TEST_P(BreakAtPrompt, WritesBreakAfterTheWholeTextAndWaits) {
    const AtPrompt& c = GetParam();
    Session s;
    if (*c.typed != '\0') s.type(c.typed);
    for (const auto& key : c.keys) s.key(key);
    ASSERT_TRUE(s.waitForText(2, kHitAnyKey)) << s.screenText();
    // Nothing else: no DIR listing, and the wait prompt right below.
    EXPECT_EQ(s.screenText(), std::string(c.firstRow) + "\n" + kHitAnyKey + std::string(23, '\n'));
    expectCleanEnd(s, c.endKey, 2);
}

INSTANTIATE_TEST_SUITE_P(Break, BreakAtPrompt, ::testing::ValuesIn(kAtPrompt), support::CaseName);

// Keys that come with the break are thrown away; the wait needs a key pressed after it began.
TEST(BreakWait, IgnoresKeysTypedTogetherWithTheBreak) {
    Session s;
    s.type("\x03xyz\r");
    ASSERT_TRUE(s.waitForText(2, kHitAnyKey)) << s.screenText();
    EXPECT_EQ(s.row(1), "C:\\>*Break*");
    expectCleanEnd(s, "x", 2);
}

// ---- Typed while the fake format runs ---------------------------------------------------------

// Types keys while the fake format is under way: the program is stopped once JUNK.FIL appears
// (the first step), the keys go into the terminal's queue, and the program goes on.
void typeDuringFormat(Session& s, const std::string& keys) {
    const std::filesystem::path junk = std::filesystem::path(s.dir()) / "JUNK.FIL";
    const pid_t pid = s.pid();
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(junk) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        stopped = std::filesystem::exists(junk) && kill(pid, SIGSTOP) == 0;
    });
    s.type("format\r");  // returns once the stopped program has gone quiet
    stopper.join();
    ASSERT_TRUE(stopped);
    ASSERT_NE(s.row(kLabelRow), "Head: 619 Cylinder: 4") << "the format ended before the stop";
    s.type(keys);
    kill(pid, SIGCONT);
}

struct DuringFormat {
    const char* name;
    const char* keys;
    int breakRow;  // the row of the prompt that reads the break
};

void PrintTo(const DuringFormat& c, std::ostream* os) {
    *os << c.name;
}

const DuringFormat kDuringFormat[] = {
    // The break waits for the prompt after the format.
    {"CtrlBreak", "\x1b\x03", kLabelRow + 1},
    // Ctrl+C queues behind cls, which clears the screen first; its next prompt is on row 2.
    {"CtrlCAfterCls", "cls\r\x03", 2},
    // Ctrl+Break throws away the keys typed before it: no cls.
    {"CtrlBreakAfterCls", "cls\r\x1b\x03", kLabelRow + 1},
};

class BreakDuringFormat : public ::testing::TestWithParam<DuringFormat> {};

TEST_P(BreakDuringFormat, TakesEffectAtTheNextPrompt) {
    const DuringFormat& c = GetParam();
    Session s;
    ASSERT_NO_FATAL_FAILURE(typeDuringFormat(s, c.keys));
    ASSERT_TRUE(s.waitForText(c.breakRow + 1, kHitAnyKey, kShowMs)) << s.screenText();
    EXPECT_EQ(s.row(c.breakRow), "C:\\>*Break*") << s.screenText();
    if (c.breakRow == 2) {
        EXPECT_EQ(s.screenText(),
                  "\nC:\\>*Break*\n" + std::string(kHitAnyKey) + std::string(22, '\n'));
    } else {
        // The format ran to its last step and the prompt followed right below the counters.
        EXPECT_EQ(s.row(kLabelRow), "Head: 619 Cylinder: 4");
    }
    expectCleanEnd(s, "Enter", c.breakRow + 1);
}

INSTANTIATE_TEST_SUITE_P(Break, BreakDuringFormat, ::testing::ValuesIn(kDuringFormat),
                         support::CaseName);

}  // namespace
}  // namespace e2e
