// Memory that runs out, as a user can bring about: every allocation failing from some point on
// (a preloaded allocator), or too little address space (ulimit -v). Wherever it strikes, the
// program ends by itself, never by a signal. Once it has taken the terminal it puts it back and
// ends with status 0, the "Out of memory" report on the screen or, where even that cannot be
// drawn, as one line on the standard error; before, with that one line and a failure status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "disk_state.h"
#include "ends.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr const char* kHitAnyKey = "Hit any key to return to system";

// Whether the terminal was taken: the enter sequence switches autowrap off.
bool TookTheTerminal(const Session& s) {
    return s.output().find("\x1b[?7l") != std::string::npos;
}

bool Shows(const Session& s, const char* text) {
    return s.screenText().find(text) != std::string::npos;
}

// Types what makes the program allocate as it goes (a bad command, DIR, FORMAT), answers a wait
// for a key, and ends the program with Ctrl+C where memory never ran out. Each line is typed
// once the program has gone quiet, so that no key meets a program that is already ending; one
// that has ended is not waited on. Its status.
int RunASession(Session& s) {
    for (const char* line : {"x\r", "dir\r", "format\r"}) {
        if (s.running()) s.settle(200);
        if (!s.running() || Shows(s, kHitAnyKey)) break;
        s.type(line);
    }
    if (s.running()) s.settle(200);
    if (s.running() && !Shows(s, kHitAnyKey)) s.key("Ctrl+c");
    if (s.running() && s.waitForText(0, kHitAnyKey, 5000)) return PressKeyUntilExit(s);
    return s.waitExit(5000);
}

// The output without the line on the standard error that ends it, if one does; the line itself
// must be one line.
std::string WithoutTheErrorLine(const std::string& out) {
    const std::size_t line = out.rfind("fakecmd: ");
    if (line == std::string::npos) return out;
    const std::size_t end = out.find('\n', line);
    EXPECT_EQ(end, out.size() - 1) << visible(out.substr(line));
    return out.substr(0, line);
}

// The end of a run that may have run out of memory; false when it never did.
bool ExpectAnOrderlyEnd(Session& s, int status) {
    EXPECT_GE(status, 0) << "still running:\n" << s.screenText();
    EXPECT_LT(status, 128) << "ended by signal " << status - 128 << ":\n" << s.screenText();
    EXPECT_EQ(s.termModes(), s.modesAtStart());
    if (TookTheTerminal(s)) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(restoreProblem(WithoutTheErrorLine(s.output())), "");
    }
    const bool ranOut = Shows(s, "Out of memory");
    if (!ranOut) {
        EXPECT_TRUE(Shows(s, "*Break*")) << s.screenText();
    } else if (!TookTheTerminal(s)) {
        EXPECT_NE(status, 0);
    }
    return ranOut;
}

class MemoryRunsOut : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!RunsWithoutProc()) GTEST_SKIP() << "a sanitized build brings an allocator of its own";
    }
};

// From the N-th allocation after the terminfo entry on, every one fails: at the start (up to
// about 40 here, the queries of the terminal among them), before the first frame
// (up to about 150), in the line editor and DIR, and in FORMAT (a few at each of its steps).
TEST_F(MemoryRunsOut, EveryAllocationFailingFromTheNthOn) {
    const long kFirstFailing[] = {1,   2,   5,   13,  15,  16,  30,   45,   70,
                                  100, 150, 175, 200, 225, 250, 1000, 4000, 8000};
    for (long n : kFirstFailing) {
        SCOPED_TRACE("failing from allocation " + std::to_string(n));
        Session s(Options{.env = {std::string("LD_PRELOAD=") + FAILING_ALLOCATOR,
                                  "FAKECMD_FAIL_ALLOCATION_FROM=" + std::to_string(n)}});
        EXPECT_TRUE(ExpectAnOrderlyEnd(s, RunASession(s))) << "memory never ran out";
    }
}

// fakecmd with its address space limited to `limitKb`.
Options WithAddressSpace(long limitKb) {
    return Options{.argv = {"/bin/sh", "-c",
                            "ulimit -v " + std::to_string(limitKb) + " && exec \"$0\"",
                            FAKECMD_BIN}};
}

// The status of the loader when it cannot start the program at all (libraries it cannot map, no
// room for the first thread's data): such a run never reached the program.
constexpr int kNotLoaded = 127;

bool Loads(long limitKb) {
    Session s(WithAddressSpace(limitKb));
    return s.running() || s.waitExit(5000) != kNotLoaded;
}

// The least limit, to a page, at which the loader starts the program, between one that does
// not and `loadingKb`, which does.
long LeastLoadingLimit(long notLoadingKb, long loadingKb) {
    while (loadingKb - notLoadingKb > 4) {
        const long middle = (notLoadingKb + loadingKb) / 2;
        (Loads(middle) ? loadingKb : notLoadingKb) = middle;
    }
    return loadingKb;
}

// The address space limited around what the program takes at its prompt, and finely just above
// what the loader needs: there even the first allocations of the program and of the C++ runtime
// fail (the runtime's emergency pool for exceptions among them), in windows of a few tens of
// kilobytes that lie elsewhere on every machine. Higher up, the start or the first frame runs
// out; near the peak, DIR or FORMAT may.
TEST_F(MemoryRunsOut, TooLittleAddressSpace) {
    long peakKb = 0;
    {
        Session probe;
        std::istringstream status(ReadFile("/proc/" + std::to_string(probe.pid()) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmPeak:", 0) == 0) peakKb = std::stol(line.substr(7));
        }
    }
    ASSERT_GT(peakKb, 0);
    const long leastKb = LeastLoadingLimit(peakKb / 2, peakKb);
    std::vector<long> limits;
    for (long kb = leastKb; kb < leastKb + 256; kb += 8) limits.push_back(kb);
    for (long offset = -800; offset <= 400; offset += 100) limits.push_back(peakKb + offset);
    int ranOut = 0, reached = 0;
    for (long limitKb : limits) {
        SCOPED_TRACE("ulimit -v " + std::to_string(limitKb));
        Session s(WithAddressSpace(limitKb));
        const int status = RunASession(s);
        if (status == kNotLoaded && !TookTheTerminal(s)) continue;
        ++reached;
        ranOut += ExpectAnOrderlyEnd(s, status);
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(ranOut, 0) << "no limit made memory run out";
}

}  // namespace
}  // namespace e2e
