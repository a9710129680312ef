// How the Windows edition shows its cursor and how it ends, seen from inside the console by the
// probe (the terminal that Wine's console draws on shows neither the cursor's height nor which
// buffer is the user's): the two cursor shapes, the break keys, a run-time error, and after
// every end the user's own buffer back with its colours, the input mode as it was, exit code 0
// and the terminal's modes as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "wine_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kEndMs = 60000;
constexpr char kHitAnyKey[] = "Hit any key to return to system";
// The console as the probe found it before the program, and found it again after.
constexpr char kPutBack[] =
    "exit 0\ninput mode kept\nuser's screen back\ncolour table kept\ncursor kept\n";
constexpr char kMarker[] = "The user's own screen, before the program";

std::string Log(const Session& s) {
    std::ifstream in(fs::path(s.dir()) / "probe.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for the wait of the end, presses a key, and checks what the probe saw of the end.
void EndsPuttingTheConsoleBack(Session& s) {
    ASSERT_TRUE(s.waitForText(0, kHitAnyKey, kEndMs)) << s.screenText();
    s.type("x");
    EXPECT_EQ(s.waitExit(kEndMs), 0);
    const std::string log = Log(s);
    EXPECT_TRUE(log.ends_with(kPutBack)) << log;
    EXPECT_EQ(s.row(1), kMarker) << s.screenText();
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

TEST(WindowsEnds, ShowsTheCursorAsAnUnderlineAndInInsertModeAsHalfTheCell) {
    auto s = StartAtPrompt(ProbedWindowsOptions());
    s->type("ab");
    s->key("Ins");
    s->type("c");
    s->key("Enter");
    s->waitForText(0, "Bad command or file name");
    s->key("Ctrl+c");
    EndsPuttingTheConsoleBack(*s);
    const std::string log = Log(*s);
    // Overwrite mode at the prompt, then insert mode after Ins.
    EXPECT_NE(log.find("cursor 13 shown\ncursor 50 shown\n"), std::string::npos) << log;
}

// Ctrl+Break has no key in a terminal, and Wine's console cannot send its control event to a
// handler: Ctrl+C stands for both break keys here.
TEST(WindowsEnds, CtrlCEndsAfterTheTypedText) {
    auto s = StartAtPrompt(ProbedWindowsOptions());
    s->type("dir");
    s->key("Left");
    s->key("Ctrl+c");
    EXPECT_TRUE(s->waitForText(1, "C:\\>dir*Break*", kEndMs)) << s->screenText();
    EXPECT_EQ(s->row(2), kHitAnyKey);
    EndsPuttingTheConsoleBack(*s);
}

// Keys typed during the format wait for the next prompt, Ctrl+C behind those typed before it.
TEST(WindowsEnds, CtrlCDuringTheFormatWaitsBehindTheKeysTypedBeforeIt) {
    auto s = StartAtPrompt(ProbedWindowsOptions());
    s->type("format");
    s->key("Enter");
    ASSERT_TRUE(s->waitForText(7, "Head:", kEndMs));
    s->type("cls");
    s->key("Enter");
    s->key("Ctrl+c");
    EXPECT_TRUE(s->waitForText(0, "C:\\>*Break*", kEndMs)) << s->screenText();
    EXPECT_EQ(s->screenText().find("Head:"), std::string::npos) << "CLS ran first";
    EndsPuttingTheConsoleBack(*s);
}

TEST(WindowsEnds, ARunTimeErrorIsReportedAndTheConsolePutBack) {
    auto s = StartAtPrompt(ProbedWindowsOptions());
    std::ofstream(fs::path(s->dir()) / "JUNK.FIL") << "Dear diary";
    s->type("format");
    s->key("Enter");
    EXPECT_TRUE(s->waitForText(8, "Path/File access error", kEndMs)) << s->screenText();
    EndsPuttingTheConsoleBack(*s);
    EXPECT_EQ(fs::file_size(fs::path(s->dir()) / "JUNK.FIL"), 10u);
}

}  // namespace
}  // namespace e2e
