// What the terminal's own description changes: the keypad in transmit mode for the run and back
// at the end, and a terminal that cannot place its cursor refused without a byte sent to it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../cannot_run.h"
#include "ends.h"
#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The program asks terminfo only when it is built with the terminfo library (it names it among
// the libraries it needs); the built-in description can place the cursor and leaves the keypad
// alone.
bool readsTerminfo() {
    const std::string program = readFile(FAKECMD_BIN);
    return program.find("libtinfo.so") != std::string::npos ||
           program.find("libncurses") != std::string::npos;
}

// A terminfo entry of its own, compiled with tic into dir; false when tic cannot do it.
bool compileEntry(const fs::path& dir, const std::string& source) {
    const fs::path file = dir / "entry.src";
    std::ofstream(file) << source;
    const std::string command =
        "tic -x -o '" + (dir / "terminfo").string() + "' '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

struct UnusableCase {
    const char* name;
    const char* entry;  // a terminfo source for $TERM, or nullptr for a name the system knows
    const char* term;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableTerminal : public ::testing::TestWithParam<UnusableCase> {};

// One line on the standard error, status 2, and the terminal as it was: no escape sequence,
// no raw mode.
TEST_P(UnusableTerminal, IsRefusedWithOneLineAndLeftUntouched) {
    const UnusableCase c = GetParam();
    if (!readsTerminfo()) CANNOT_RUN("this build does not read terminfo (install libncurses-dev)");
    Options options{.env = {std::string("TERM=") + c.term}, .keepDir = true};
    fs::path dir = fs::temp_directory_path() / ("fakecmd-terminfo-" + std::to_string(getpid()));
    fs::create_directories(dir);
    if (c.entry != nullptr) {
        if (!compileEntry(dir, c.entry))
            CANNOT_RUN("tic cannot compile an entry here (install ncurses-bin)");
        options.env.push_back("TERMINFO=" + (dir / "terminfo").string());
    }
    options.cwd = dir.string();
    Session s(options);
    EXPECT_EQ(s.waitExit(5000), 2);
    const std::string out = s.output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << visible(out);
    EXPECT_EQ(out.rfind("fakecmd: ", 0), 0u) << visible(out);
    EXPECT_EQ(out.find("\r\n"), out.size() - 2) << visible(out);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalModes, UnusableTerminal,
    ::testing::Values(UnusableCase{"Dumb", nullptr, "dumb"},
                      UnusableCase{"EntryWithoutCursorAddressing",
                                   "nocup|a terminal that cannot place its cursor,\n"
                                   "\tam, cols#80, lines#24, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n",
                                   "nocup"}),
    support::CaseName);

// Without a terminal at all the screen goes nowhere, so the terminal's description does not
// matter: the redirected run is as on any other terminal.
TEST(TerminalModesRedirected, WithoutATerminalADumbOneDoesNotMatter) {
    const fs::path dir = fs::temp_directory_path() / ("fakecmd-noterm-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "in", std::ios::binary) << "dir\r\n";
    // setsid -w: a new session without a controlling terminal; waits and passes the status on.
    Session s(
        Options{.argv = {"/bin/sh", "-c", "exec setsid -w \"$0\" <in >out 2>err", FAKECMD_BIN},
                .cwd = dir.string(),
                .env = {"TERM=dumb"}});
    EXPECT_EQ(s.waitExit(5000), 0);
    EXPECT_EQ(s.output(), "");
    EXPECT_NE(readFile((dir / "out").string()).find(" Volume in Drive C is MEMOREX AT"),
              std::string::npos);
    EXPECT_EQ(readFile((dir / "err").string()), "");
    fs::remove_all(dir);
}

// The keypad sends its application sequences while the program runs (so that st's Insert and
// Delete arrive as keys), and is back in its normal mode after the end.
TEST(TerminalModes, KeypadTransmitsWhileRunningAndNotAfter) {
    if (!readsTerminfo()) CANNOT_RUN("this build does not read terminfo (install libncurses-dev)");
    Session s;
    EXPECT_NE(s.output().find("\x1b[?1h\x1b="), std::string::npos) << visible(s.output());
    s.key("Ctrl+c");
    s.type("x");
    EXPECT_EQ(s.waitExit(5000), 0);
    EXPECT_EQ(modesProblem(s.output()), "");
    EXPECT_EQ(restoreProblem(s.output()), "");
}

}  // namespace
}  // namespace e2e
