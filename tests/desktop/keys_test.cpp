// Keys typed through the X server by xdotool reach fakecmd-desktop as the PC's keys: the keypad
// with NumLock off as the grey keys and on as digits, Ctrl+Pause as Ctrl+Break, AltGr and dead
// keys of a German layout as their PC characters.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "../cannot_run.h"
#include "desktop_run.h"

namespace desktop_test {
namespace {

using namespace std::chrono_literals;

struct KeysCase {
    const char* name;
    std::string layout;  // for setxkbmap
    std::vector<std::string> keys;
    std::string line;  // the prompt's row after them
};

void PrintTo(const KeysCase& c, std::ostream* os) {
    *os << c.name;
}

const KeysCase kKeysCases[] = {
    {"keypad without NumLock",
     "us",
     {"a", "b", "c", "KP_Home", "X", "KP_End", "d", "KP_Left", "KP_Left", "KP_Delete", "KP_Insert",
      "c", "KP_Begin", "KP_Up"},
     "C:\\>Xbcd"},
    {"keypad with NumLock",
     "us",
     {"Num_Lock", "KP_Home", "KP_Up", "KP_Prior", "KP_Begin", "KP_Delete", "KP_Insert", "Num_Lock",
      "KP_Home", "x"},
     "C:\\>x895.0"},
    {"AltGr and dead keys",
     "de",
     {"ISO_Level3_Shift+q", "dead_circumflex", "e", "adiaeresis"},
     "C:\\>@\x88\x84"},
};

class KeysTest : public ::testing::TestWithParam<KeysCase> {
  protected:
    void SetUp() override {
        if (std::optional<std::string> missing = MissingDesktopTools()) CANNOT_RUN(*missing);
    }
    TempDirectory temp_;
};

TEST_P(KeysTest, TypedThroughTheXServerTheyAreThePcKeys) {
    const KeysCase& c = GetParam();
    XSession x(1280, 1024, temp_.path());
    ASSERT_EQ(x.run({"setxkbmap", c.layout}), 0);
    DesktopRun run(x, temp_.path() / "run", {}, {"LANG=C.UTF-8"});
    ASSERT_TRUE(run.waitForRows({"C:\\>"}));
    run.keys(c.keys);
    EXPECT_TRUE(run.waitForRows({c.line}, false, 5s))
        << ReadCells(x.screenshot(), run.box()).row(1);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysTest, ::testing::ValuesIn(kKeysCases), [](const auto& c) {
    std::string name = c.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(BreakKeyTest, CtrlPauseIsCtrlBreak) {
    if (std::optional<std::string> missing = MissingDesktopTools()) CANNOT_RUN(*missing);
    TempDirectory temp;
    XSession x(1280, 1024, temp.path());
    DesktopRun run(x, temp.path() / "run");
    ASSERT_TRUE(run.waitForRows({"C:\\>"}));
    run.type("dir", {"ctrl+Pause"});
    ASSERT_TRUE(run.waitForRows({"C:\\>dir*Break*", "Hit any key to return to system"}));
    const std::optional<int> status = run.pressAKeyToEnd();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
}  // namespace desktop_test
