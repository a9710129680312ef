// The command line: --help and --version answer and exit, anything else is refused with status
// 2, and none of it touches the terminal (no escape sequence, no raw mode).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

const std::string kRefusalEnd = "'; see 'fakecmd --help'\n";

struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string stdoutStart;  // what standard output begins with ("" : nothing at all)
    std::string stderrText;   // all of standard error
};

const Case kCases[] = {
    {"Help", {"--help"}, 0, "Usage: fakecmd [--help | --version]\n", ""},
    {"HelpShort", {"-h"}, 0, "Usage: fakecmd [--help | --version]\n", ""},
    {"Version", {"--version"}, 0, "fakecmd " FAKECMD_VERSION "\n", ""},
    {"VersionShort", {"-V"}, 0, "fakecmd " FAKECMD_VERSION "\n", ""},
    {"WrongOption", {"--colour"}, 2, "", "fakecmd: unrecognized argument '--colour" + kRefusalEnd},
    {"WrongShortOption", {"-x"}, 2, "", "fakecmd: unrecognized argument '-x" + kRefusalEnd},
    {"EndOfOptions", {"--"}, 2, "", "fakecmd: unrecognized argument '--" + kRefusalEnd},
    {"Word", {"dir"}, 2, "", "fakecmd: unrecognized argument 'dir" + kRefusalEnd},
    {"ExtraWord", {"--help", "now"}, 2, "", "fakecmd: unrecognized argument 'now" + kRefusalEnd},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the terminal shows of `text`: the pty turns each line end into CR LF.
std::string AsTerminalOutput(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class CommandLine : public ::testing::TestWithParam<Case> {};

// Standard output goes to a file, so that the terminal receives standard error alone.
TEST_P(CommandLine, AnswersWithoutTouchingTheTerminal) {
    const Case& c = GetParam();
    Options options{.stdoutPath = "out.txt", .keepDir = false, .startWaitMs = 2000};
    options.argv = {FAKECMD_BIN};
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    Session s(options);
    EXPECT_EQ(s.waitExit(), c.status);

    const std::string out = FileText(s.dir() + "/out.txt");
    if (c.stdoutStart.empty()) {
        EXPECT_EQ(out, "");
    } else {
        EXPECT_EQ(out.substr(0, c.stdoutStart.size()), c.stdoutStart);
    }
    EXPECT_EQ(s.output(), AsTerminalOutput(c.stderrText));
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(kCases), support::CaseName);

// The help names the options, the way out of the prank and the manual, and nothing on the
// terminal is changed by it even when it goes there.
TEST(CommandLineHelp, TellsTheOptionsTheEndAndTheManual) {
    Options options{.startWaitMs = 2000};
    options.argv = {FAKECMD_BIN, "--help"};
    Session s(options);
    EXPECT_EQ(s.waitExit(), 0);
    const std::string& shown = s.output();
    for (const char* needed : {"--help", "--version", "Ctrl+C", "man 6 fakecmd"})
        EXPECT_NE(shown.find(needed), std::string::npos) << needed;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

// The help and the version fit an 80-column terminal, and the help says how to read the manual
// before it is installed, from the build.
TEST(CommandLineHelp, FitsEightyColumnsAndPointsAtTheBuildsManual) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        Options options{.startWaitMs = 2000};
        options.argv = {FAKECMD_BIN, option};
        Session s(options);
        EXPECT_EQ(s.waitExit(), 0);
        std::istringstream lines(s.output());
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            EXPECT_LE(line.size(), 80u) << line;
        }
        if (std::string(option) == "--help") {
            EXPECT_NE(s.output().find("man -l build/man/fakecmd.6"), std::string::npos);
        }
    }
}

// A help that cannot be written is not a success.
TEST(CommandLineHelp, FailsWhenTheOutputIsFull) {
    Options options{.stdoutPath = "/dev/full", .startWaitMs = 2000};
    options.argv = {FAKECMD_BIN, "--help"};
    Session s(options);
    EXPECT_EQ(s.waitExit(), 1);
    EXPECT_EQ(s.output(), "fakecmd: cannot write to standard output\r\n");
}

}  // namespace
}  // namespace e2e
