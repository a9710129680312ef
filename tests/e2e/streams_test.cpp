// The standard streams: closed ones at start, and the redirected output, which is kept in a
// buffer and must still come out whole and in order before every wait and at every end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ends.h"
#include "harness.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

const std::string kListingStart = " Volume in Drive C is MEMOREX AT";

// fakecmd started by a shell with `redirection` applied.
Options startedWith(const std::string& redirection) {
    return Options{.argv = {"/bin/sh", "-c", "exec \"$0\" " + redirection, FAKECMD_BIN}};
}

// ---- Closed streams ---------------------------------------------------------------------------

struct ClosedCase {
    const char* name;
    const char* redirection;
    bool keysFromTerminal;  // else the input is at its end at once and the program ends itself
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedStreams : public ::testing::TestWithParam<ClosedCase> {};

// A closed stream reads as empty and writes into nothing; the terminal is never taken for it:
// no printed text reaches the screen's terminal, and keys never come from a redirected read.
TEST_P(ClosedStreams, ActAsEmptyAndKeepTheTerminalApart) {
    const ClosedCase c = GetParam();
    Session s(startedWith(c.redirection));
    if (c.keysFromTerminal) {
        s.type("dir\r");
        s.key("Ctrl+c");
    }
    EXPECT_EQ(s.waitExit(5000), 0) << s.screenText();
    EXPECT_EQ(s.output().find(kListingStart), std::string::npos) << s.screenText();
    EXPECT_EQ(s.output().find("Input past end of file"), std::string::npos) << s.screenText();
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    EXPECT_EQ(restoreProblem(s.output()), "");
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStreams,
                         ::testing::Values(ClosedCase{"Output", ">&-", true},
                                           ClosedCase{"InputAndOutput", "<&- >&-", false}),
                         support::CaseName);

// ---- The redirected output ----------------------------------------------------------------------

std::string outputFile(const Session& s) {
    return readFile(s.dir() + "/out");
}

// While it waits for a key, everything printed so far is in the output.
TEST(StreamsOutput, IsWrittenOutBeforeEveryWaitForAKey) {
    Session s(Options{.stdoutPath = "out"});
    EXPECT_EQ(outputFile(s), "C:\\>");
    s.type("dir\r");
    const std::string out = outputFile(s);
    EXPECT_NE(out.find(kListingStart), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 6), "\r\nC:\\>") << out;
    s.key("Ctrl+c");
    EXPECT_EQ(s.waitExit(5000), 0);
    EXPECT_EQ(outputFile(s).substr(out.size()), "*Break*");
}

// The format prints its counters without waiting for a key: a signal in the middle of it finds
// them in the buffer, and the end writes them out, in order.
TEST(StreamsOutput, IsWrittenOutAtAnEndBySignal) {
    Session s(Options{.stdoutPath = "out"});
    s.type("format\r");
    ASSERT_TRUE(s.waitUntil([&] {
        struct stat st {};
        return ::stat((s.dir() + "/JUNK.FIL").c_str(), &st) == 0;  // the first step has begun
    })) << s.screenText();
    ASSERT_EQ(kill(s.pid(), SIGTERM), 0);
    EXPECT_EQ(s.waitExit(5000), 128 + SIGTERM);
    const std::string out = outputFile(s);
    EXPECT_EQ(out.rfind("C:\\>format\r\n", 0), 0u) << out;
    EXPECT_NE(out.find("WARNING, ALL DATA ON NON-REMOVEABLE DISK"), std::string::npos) << out;
    EXPECT_NE(out.find("Head:"), std::string::npos) << out;
}

}  // namespace
}  // namespace e2e
