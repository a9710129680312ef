// The ends from outside during a FORMAT whose disk is slowed (each fsync made 30 ms longer by
// strace, about the shipped pace): the window's close button (Alt+F4 to openbox), the display's
// connection killed, the X server gone (as at a logout) and SIGTERM. Each leaves JUNK.FIL with
// 0 or 2 bytes and nothing else in the directory; the program's own ends give status 0, SIGTERM
// ends it by that signal. And the bell where no audio device can be had, and where one can.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../cannot_run.h"
#include "desktop_run.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kSlowDisk = {
    "strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e", "inject=fsync:delay_exit=30000"};

enum class End { CloseButton, ConnectionKilled, ServerGone, Terminate };

struct EndCase {
    const char* name;
    End end;
    int signal;  // the signal that ends it, or 0 for exit status 0
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

// The program that strace runs: its only child.
pid_t TraceeOf(pid_t strace) {
    std::ifstream children("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) +
                           "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

class EndsTest : public ::testing::TestWithParam<EndCase> {
  protected:
    void SetUp() override {
        if (std::optional<std::string> missing = MissingDesktopTools()) CANNOT_RUN(*missing);
        if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
            CANNOT_RUN("strace cannot trace here: install strace, allow ptrace");
    }
    TempDirectory temp_;
};

TEST_P(EndsTest, AnEndFromOutsideDuringTheFormatLeavesTheScratchFileWhole) {
    const EndCase& c = GetParam();
    auto x = std::make_unique<XSession>(1280, 1024, temp_.path());
    DesktopRun run(*x, temp_.path() / "run", kSlowDisk);
    ASSERT_TRUE(run.waitForRows({"C:\\>"}));
    run.type("format", {"Return"});
    // Well into the show, the counter short of its end.
    const std::optional<TextScreen> during = run.waitFor([](const TextScreen& s) {
        const std::string row = s.row(7);
        return row.rfind("Head: 1", 0) == 0;
    });
    ASSERT_TRUE(during) << "the format's counters did not show";
    switch (c.end) {
        case End::CloseButton:
            x->xdotool({"key", "alt+F4"});
            break;
        case End::ConnectionKilled:
            x->xdotool({"search", "--name", "^fakecmd$", "windowkill"});
            break;
        case End::ServerGone:
            x.reset();
            break;
        case End::Terminate:
            kill(TraceeOf(run.process().pid()), SIGTERM);
            break;
    }
    const std::optional<int> status = run.exitStatus(30s);
    ASSERT_TRUE(status) << "still running";
    if (c.signal == 0)
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    else
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal)
            << "wait status " << *status;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(run.directory()))
        files.push_back(entry.path().filename().string());
    ASSERT_EQ(files, std::vector<std::string>{"JUNK.FIL"});
    std::ifstream in(run.directory() / "JUNK.FIL", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes.empty() || bytes == "\r\n") << bytes.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Ends, EndsTest,
                         ::testing::Values(EndCase{"CloseButton", End::CloseButton, 0},
                                           EndCase{"ConnectionKilled", End::ConnectionKilled, 0},
                                           EndCase{"ServerGone", End::ServerGone, 0},
                                           EndCase{"Sigterm", End::Terminate, SIGTERM}),
                         [](const auto& c) { return std::string(c.param.name); });

// The bell sounds the PC's tone where SDL has an audio device (its disk device, into a file),
// and is silent where it has none, and the program goes on either way.
TEST(BellTest, BeepsThePcToneOrIsSilentWithoutADevice) {
    if (std::optional<std::string> missing = MissingDesktopTools()) CANNOT_RUN(*missing);
    TempDirectory temp;
    const fs::path sound = temp.path() / "beep.raw";
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool sounds;
    };
    const Case cases[] = {
        {"no device", {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:/nonexistent"}, false},
        {"a device", {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string()}, true},
    };
    for (const Case& c : cases) {
        TempDirectory run_temp;
        XSession x(1024, 768, run_temp.path());
        DesktopRun run(x, run_temp.path() / "run", {}, c.environment);
        ASSERT_TRUE(run.waitForRows({"C:\\>"})) << c.name;
        run.keys({"Up"});
        std::this_thread::sleep_for(500ms);
        run.type("dir", {"Return"});
        EXPECT_TRUE(run.waitFor([](const TextScreen& s) {
            return s.row(3) == " Volume in Drive C is MEMOREX AT";
        })) << c.name
            << ": it did not go on after the bell";
    }
    // A fifth of a second of a square wave of 1193182 / 1331 Hz, 16-bit samples at 48 kHz.
    std::ifstream in(sound, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    const auto first = std::find_if(samples.begin(), samples.end(), [](auto s) { return s != 0; });
    ASSERT_NE(first, samples.end()) << "no tone in " << samples.size() << " samples";
    const auto last =
        std::find_if(samples.rbegin(), samples.rend(), [](auto s) { return s != 0; }).base();
    int flips = 0;
    for (auto s = first + 1; s != last; ++s) flips += (*s > 0) != (*(s - 1) > 0);
    const double seconds = static_cast<double>(last - first) / 48000;
    EXPECT_NEAR(seconds, 0.2, 0.01);
    EXPECT_NEAR(flips / 2 / seconds, 1193182.0 / 1331, 10);
}

}  // namespace
}  // namespace desktop_test
