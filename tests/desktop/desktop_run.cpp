/*
 * Runs the program under test on an X session, types at it with xdotool and learns what it shows
 * by reading screenshots back into text cells. The constructor starts the process; the waits then
 * poll the screen until it matches, the time is up or the program has ended. A failed wait for
 * rows prints what was on the screen, and the destructor adds the program's log if the test
 * failed. The X session is held by reference, so it must outlive the calls that use it.
 */
#include "desktop_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace desktop_test {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The picture's 4:3 box: the widest that fits, centred.
Box BoxOf(int width, int height) {
    // A 1280 by 1024 screen gives 1280 by 960 with 32 rows free above and below. At 1920 by 1080
    // the height would be 1440, too much, so the box becomes 1440 by 1080 with 240 columns free on
    // each side.
    int w = width, h = width * 3 / 4;
    if (h > height) {
        h = height;
        w = height * 4 / 3;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// In a sanitized build, the leak check at the program's end counts the program's own memory,
// not what a library under SDL keeps until the process ends (leaks.supp says which).
const std::string kLeakOptions = "LSAN_OPTIONS=suppressions=" FAKECMD_DESKTOP_LEAKS;

// How long to wait between two screenshots: a long wait (a whole format) looks less often, so
// that the screenshots, each a large read from the X server, do not slow the program's drawing.
std::chrono::milliseconds PollInterval(std::chrono::milliseconds timeout) {
    return timeout > 60s ? 1000ms : 100ms;
}

// What the screen showed when a wait ran out: its rows as read, and the picture in a file that
// outlives the test's directory.
void Keep(const Screenshot& shot, Box box) {
    if (shot.pixels.empty()) {
        std::cout << "no screenshot could be taken\n";
        return;
    }
    const TextScreen cells = ReadCells(shot, box);
    for (int row = 1; row <= kRows; ++row)
        if (!cells.row(row).empty()) std::cout << "row " << row << ": " << cells.row(row) << "\n";
    // The process id keeps test programs running side by side apart; a later failure in the same
    // process overwrites the file.
    const fs::path file =
        fs::temp_directory_path() / ("fakecmd-desktop-screen-" + std::to_string(getpid()) + ".ppm");
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    // A pixel holds red, green and blue from bit 16 down, and the casts keep the low byte of each
    // shift: 0xAA5500 is written as AA, 55, 00.
    for (std::uint32_t pixel : shot.pixels)
        out << static_cast<char>(pixel >> 16) << static_cast<char>(pixel >> 8)
            << static_cast<char>(pixel);
    std::cout << "the screen is in " << file.string() << "\n";
}

}  // namespace

// The log lies beside the directory, not in it ("run.log" next to "run"), so that tests can list
// what the program itself left there.
DesktopRun::DesktopRun(const XSession& x, const fs::path& directory,
                       std::vector<std::string> wrapper, std::vector<std::string> environment)
    : x_(x), directory_(directory), log_(directory.string() + ".log") {
    wrapper.push_back(FAKECMD_DESKTOP_BIN);
    std::vector<std::string> env = x.environment();
    // A caller that sets or removes LSAN_OPTIONS replaces the default options.
    if (std::none_of(environment.begin(), environment.end(),
                     [](const std::string& e) { return e.rfind("LSAN_OPTIONS", 0) == 0; }))
        env.push_back(kLeakOptions);
    env.insert(env.end(), environment.begin(), environment.end());
    process_ = std::make_unique<Process>(wrapper, env, directory, log_);
}

DesktopRun::~DesktopRun() {
    if (!::testing::Test::HasFailure()) return;
    std::ifstream in(log_);
    std::cout << "The program's output:\n" << in.rdbuf() << "\n";
}

Box DesktopRun::box() const {
    return BoxOf(x_.width(), x_.height());
}

std::optional<TextScreen> DesktopRun::waitFor(const std::function<bool(const TextScreen&)>& test,
                                              std::chrono::milliseconds timeout) {
    // The screen is looked at once even with a timeout of zero, and a program that has ended stops
    // the wait early. A screenshot that could not be taken is just tried again.
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        const Screenshot shot = x_.screenshot();
        if (!shot.pixels.empty()) {
            TextScreen cells = ReadCells(shot, box());
            if (test(cells)) return cells;
        }
        std::this_thread::sleep_for(PollInterval(timeout));
    } while (std::chrono::steady_clock::now() < until && process_->running());
    return std::nullopt;
}

std::optional<Screenshot> DesktopRun::waitForRows(const std::vector<std::string>& rows, bool rest,
                                                  std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    Screenshot shot;
    do {
        shot = x_.screenshot();
        if (!shot.pixels.empty()) {
            const TextScreen cells = ReadCells(shot, box());
            bool same = true;
            for (int row = 1; row <= kRows && same; ++row) {
                // Screen rows count from 1, the vector from 0. Rows past its end must be blank
                // unless `rest` is set.
                if (row <= static_cast<int>(rows.size()))
                    same = cells.row(row) == rows[static_cast<std::size_t>(row - 1)];
                else
                    same = rest || cells.row(row).empty();
            }
            if (same) return shot;
        }
        std::this_thread::sleep_for(PollInterval(timeout));
    } while (std::chrono::steady_clock::now() < until && process_->running());
    Keep(shot, box());
    // Lists the open windows and the kernel function the program sleeps in, which helps tell a
    // hung program from a hidden window.
    x_.run({"sh", "-c",
            "xwininfo -root -tree | grep -v '^$'; cat /proc/" + std::to_string(process_->pid()) +
                "/wchan; echo"});
    std::ifstream tools(directory_.parent_path() / "tools.log");
    std::cout << "The windows:\n" << tools.rdbuf() << "\n";
    return std::nullopt;
}

void DesktopRun::type(const std::string& text, const std::vector<std::string>& names) {
    if (!text.empty()) x_.xdotool({"type", "--delay", "20", text});
    keys(names);
}

void DesktopRun::keys(const std::vector<std::string>& names) {
    for (const std::string& name : names) x_.xdotool({"key", name});
}

std::optional<int> DesktopRun::exitStatus(std::chrono::milliseconds timeout) {
    return process_->wait(timeout);
}

std::optional<int> DesktopRun::pressAKeyToEnd(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // A press too early is lost, so space is pressed again after each second without an end. The
    // deadline is checked after that wait, so there is at least one press and the call may run
    // about a second over.
    for (;;) {
        keys({"space"});
        const std::optional<int> status = exitStatus(1s);
        if (status || std::chrono::steady_clock::now() >= until) return status;
    }
}

TempDirectory::TempDirectory() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and path_ is taken only
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "fakecmd-desktop-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::create_directory(path_ / "run");
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

}  // namespace desktop_test
