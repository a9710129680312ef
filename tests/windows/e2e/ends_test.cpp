// How the Windows edition shows its cursor and how it ends, seen from inside the console by the
// probe (the terminal that Wine's console draws on shows neither the cursor's height nor which
// buffer is the user's): the two cursor shapes, the break keys, a run-time error, and after
// every end the user's own buffer back with its colours, the input mode as it was, exit code 0
// and the terminal's modes as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "wine_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kEndMs = 60000;
constexpr int kKeyPresses = 30;
constexpr int kPressMs = 2000;
constexpr char kHitAnyKey[] = "Hit any key to return to system";
// The console as the probe found it before the program, and found it again after.
constexpr char kPutBack[] =
    "exit 0\ninput mode kept\nuser's screen back\ncolour table kept\ncursor kept\n";
constexpr char kMarker[] = "The user's own screen, before the program";

std::string Log(const Session& s) {
    std::ifstream in(fs::path(s.dir()) / "probe.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The probe's notes of the cursor alone.
std::string CursorNotes(const std::string& log) {
    std::istringstream lines(log);
    std::string notes, line;
    while (std::getline(lines, line))
        if (line.starts_with("cursor ")) notes += line + "\n";
    return notes;
}

// Waits until the probe has noted `line`.
bool ProbeNoted(Session& s, const std::string& line) {
    return s.waitUntil([&] { return Log(s).find(line + "\n") != std::string::npos; }, kEndMs);
}

// Waits for the wait of the end, presses a key, and checks what the probe saw of the end. A key
// pressed before the wait has paused and emptied the queue does not count: the key is pressed
// again until the program ends.
void EndsPuttingTheConsoleBack(Session& s) {
    ASSERT_TRUE(s.waitForText(0, kHitAnyKey, kEndMs)) << s.screenText();
    int status = -1;
    for (int press = 0; press < kKeyPresses && status == -1; ++press) {
        s.type("x");
        status = s.waitExit(kPressMs);
    }
    EXPECT_EQ(status, 0);
    const std::string log = Log(s);
    EXPECT_TRUE(log.ends_with(kPutBack)) << log;
    EXPECT_EQ(s.row(1), kMarker) << s.screenText();
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

TEST(WindowsEnds, ShowsTheCursorAsAnUnderlineAndInInsertModeAsHalfTheCell) {
    auto s = StartAtPrompt(ProbedWindowsOptions());
    s->type("ab");
    s->key("Ins");
    EXPECT_TRUE(ProbeNoted(*s, "cursor 50 shown")) << Log(*s);
    s->type("c");
    s->key("Enter");
    s->waitForText(0, "Bad command or file name");
    s->key("Ctrl+c");
    EndsPuttingTheConsoleBack(*s);
    // Overwrite mode at the prompt, then insert mode after Ins.
    const std::string cursor = CursorNotes(Log(*s));
    EXPECT_NE(cursor.find("cursor 13 shown\ncursor 50 shown\n"), std::string::npos) << cursor;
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

// A break key during the format is not acted on until the next prompt reads it: the format runs
// to its last step first. (Keys typed before it, such as a CLS, cannot be shown to go first here:
// Wine's console signals Ctrl+C the moment it is typed, while it turns the keys before it into
// key events only once the program reads again.)
TEST(WindowsEnds, CtrlCDuringTheFormatEndsAtTheNextPrompt) {
    auto s = StartAtPrompt(ProbedWindowsOptions());
    s->type("format");
    s->key("Enter");
    ASSERT_TRUE(s->waitForText(7, "Head:", kEndMs));
    s->key("Ctrl+c");
    EXPECT_TRUE(s->waitForText(8, "C:\\>*Break*", kEndMs)) << s->screenText();
    EXPECT_EQ(s->row(7), "Head: 619 Cylinder: 4");
    EndsPuttingTheConsoleBack(*s);
    EXPECT_EQ(fs::file_size(fs::path(s->dir()) / "JUNK.FIL"), 0u);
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
