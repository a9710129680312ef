// The end of the program when memory runs out: anywhere, a screen update included, it is the
// "Out of memory" report and the ordinary exit, never a crash or a loop.
#include "console/program_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "console/console.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_host.h"

namespace console {
namespace {

// A host whose screen updates run out of memory: the first `failingShows` of them, or all of
// them when it is negative. At the end it writes the screen and the output to stderr, for the
// death test to read.
class ShortOfMemoryHost : public FakeHost {
  public:
    int failingShows = 0;
    const TextScreen* screen = nullptr;

    void show(pc::Frame& frame) override {
        if (failingShows != 0) {
            if (failingShows > 0) --failingShows;
            throw std::bad_alloc();
        }
        FakeHost::show(frame);
    }
    void restore(int, int) override {
        std::string text;
        for (int r = 1; r <= screen->height(); ++r) {
            for (int c = 1; c <= screen->width(); ++c)
                text += static_cast<char>(screen->cell(r, c).ch);
            text += '\n';
        }
        std::fprintf(stderr, "screen:\n%s\noutput:\n%s\n", text.c_str(), output.c_str());
    }
};

struct Case {
    const char* name;
    void (*body)();
    int failingShows;
    bool outputConsole;
};

void RunOutOfMemory(const Case& c) {
    TextScreen screen(80, 25);
    ShortOfMemoryHost host;
    host.screen = &screen;
    host.failingShows = c.failingShows;
    host.outputConsole = c.outputConsole;
    host.inputConsole = c.outputConsole;  // no wait for a key when the output is redirected
    host.type("x");                       // the key that ends the wait
    host.typedAhead = false;
    NoFiles files;
    Console console(screen, host, files);
    InstallConsole(&console);
    RunProgram(c.body);
}

class OutOfMemory : public ::testing::TestWithParam<Case> {};

// The address's segment is made of where the host says the program was loaded (FakeHost: at
// 0x08048000).
TEST_P(OutOfMemory, ReportsItAndEndsNormally) {
    EXPECT_EXIT(RunOutOfMemory(GetParam()), ::testing::ExitedWithCode(0),
                "Out of memory in module FAKECMD  at address 8048:[0-9A-F]{4}");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OutOfMemory,
    ::testing::Values(Case{"InTheProgram", [] { throw std::bad_alloc(); }, 0, true},
                      Case{"InAScreenUpdate", [] { TheConsole().present(); }, 1, true},
                      Case{"InEveryScreenUpdate", [] { TheConsole().present(); }, -1, true},
                      Case{"OnARedirectedOutput", [] { throw std::bad_alloc(); }, 0, false}),
    support::CaseName);

}  // namespace
}  // namespace console
