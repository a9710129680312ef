// fakecmd-desktop on monitors of three sizes, read back by screenshot: the start screen, DIR and
// the FORMAT's counter row, each pixel as the glyph bitmaps, the VGA colours and nearest-neighbour
// scaling into the 4:3 box make it; the cursor's scan lines and blink period sampled from the
// screen; Alt+Enter to a window and back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "../cannot_run.h"
#include "desktop_run.h"
#include "prompt/texts.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> AfterDir() {
    std::vector<std::string> rows{"C:\\>dir"};
    rows.insert(rows.end(), std::begin(prompt::kDirListing), std::end(prompt::kDirListing));
    rows.push_back("C:\\>");
    return rows;
}

std::vector<std::string> AfterFormat() {
    std::vector<std::string> rows = AfterDir();
    rows.back() = "C:\\>format";
    rows.insert(rows.end(), std::begin(prompt::kFormatWarning), std::end(prompt::kFormatWarning));
    rows.back() = "Head: 619 Cylinder: 4";
    rows.push_back("C:\\>");
    return rows;
}

std::vector<std::string> FilesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::optional<std::string> missing = MissingDesktopTools()) CANNOT_RUN(*missing);
    }
    TempDirectory temp_;
};

struct Monitor {
    int width, height;
};

void PrintTo(const Monitor& m, std::ostream* os) {
    *os << m.width << "x" << m.height;
}

class ScreensTest : public DesktopTest, public ::testing::WithParamInterface<Monitor> {};

TEST_P(ScreensTest, StartDirAndFormatArePixelForPixelTheVgaScreen) {
    const Monitor monitor = GetParam();
    XSession x(monitor.width, monitor.height, temp_.path());
    DesktopRun run(x, temp_.path() / "run");
    const Box box = run.box();

    std::optional<Screenshot> shot = run.waitForRows({"C:\\>"});
    ASSERT_TRUE(shot) << "no start screen";
    EXPECT_EQ(CountWrongPixels(*shot, TextScreen::Of({"C:\\>"}), {1, 5}, box), 0);

    run.type("dir", {"Return"});
    shot = run.waitForRows(AfterDir());
    ASSERT_TRUE(shot) << "no listing";
    EXPECT_EQ(CountWrongPixels(*shot, TextScreen::Of(AfterDir()), {11, 5}, box), 0);

    run.type("format", {"Return"});
    shot = run.waitForRows(AfterFormat(), false, 120s);
    ASSERT_TRUE(shot) << "the format did not end with its counters at 619 and 4";
    EXPECT_EQ(CountWrongPixels(*shot, TextScreen::Of(AfterFormat()), {18, 5}, box), 0);
    EXPECT_EQ(FilesIn(run.directory()), std::vector<std::string>{"JUNK.FIL"});
    EXPECT_EQ(fs::file_size(run.directory() / "JUNK.FIL"), 0u);

    run.keys({"ctrl+c"});
    std::vector<std::string> broken = AfterFormat();
    broken.back() = "C:\\>*Break*";
    broken.push_back("Hit any key to return to system");
    ASSERT_TRUE(run.waitForRows(broken));
    const std::optional<int> status = run.pressAKeyToEnd();
    ASSERT_TRUE(status) << "still running after the key";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

INSTANTIATE_TEST_SUITE_P(Monitors, ScreensTest,
                         ::testing::Values(Monitor{1280, 1024}, Monitor{1920, 1080},
                                           Monitor{1024, 768}),
                         [](const auto& c) {
                             return std::to_string(c.param.width) + "x" +
                                    std::to_string(c.param.height);
                         });

// The cursor's cell, sampled straight from the X server: when it shows, on which screen rows.
// The grab happened somewhere between `asked` and `when`.
struct CursorSample {
    std::chrono::steady_clock::time_point asked, when;
    std::vector<int> litRows;
};

CursorSample SampleCursorOnce(const XSession& x, Box box, int row, int col) {
    // One column of pixels through the middle of the cell, from its top scan line to its bottom.
    const std::vector<int> top = ScreenRowsOf((row - 1) * 16, box);
    const std::vector<int> bottom = ScreenRowsOf((row - 1) * 16 + 15, box);
    const int column = box.x + static_cast<int>((2LL * ((col - 1) * 9 + 4) + 1) * box.width / 1440);
    CursorSample sample{std::chrono::steady_clock::now(), {}, {}};
    const Screenshot strip = x.grab(column, top.front(), 1, bottom.back() - top.front() + 1);
    sample.when = std::chrono::steady_clock::now();
    for (int y = 0; y < strip.height; ++y)
        if (strip.at(0, y) == 0xAAAAAA) sample.litRows.push_back(top.front() + y);
    return sample;
}

std::vector<CursorSample> SampleCursor(const XSession& x, Box box, int row, int col,
                                       std::chrono::milliseconds span) {
    std::vector<CursorSample> samples;
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        samples.push_back(SampleCursorOnce(x, box, row, col));
        std::this_thread::sleep_for(2ms);
    }
    return samples;
}

// Waits until the cursor shows on the screen rows `lit` (the key that changes its shape has
// been taken); false when it never does.
bool WaitForCursorShape(const XSession& x, Box box, int row, int col, const std::vector<int>& lit) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        if (SampleCursorOnce(x, box, row, col).litRows == lit) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

std::vector<int> ScreenRowsOfLines(int row, int first, int last, Box box) {
    std::vector<int> rows;
    for (int line = first; line <= last; ++line)
        for (int y : ScreenRowsOf((row - 1) * 16 + line, box)) rows.push_back(y);
    return rows;
}

// The most a change of the cursor may lie between the two samples that see it for its moment to
// count: where the sampling itself was held up (the test not scheduled, the X server slow to
// answer), when the change came is not known, and the phases on either side of it are left out.
constexpr auto kChangeKnownWithin = std::chrono::milliseconds(6);

// The lengths of the phases between changes whose moments are known, the first and last (cut by
// the sampling) left out. A change lies between the grab before it and the one that saw it.
std::vector<double> PhaseLengthsMs(const std::vector<CursorSample>& samples) {
    using Ms = std::chrono::duration<double, std::milli>;
    std::vector<double> lengths;
    std::optional<std::chrono::steady_clock::time_point> changed;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].litRows.empty() == samples[i - 1].litRows.empty()) continue;
        const bool known = samples[i].when - samples[i - 1].asked <= kChangeKnownWithin;
        const auto moment = samples[i - 1].asked + (samples[i].when - samples[i - 1].asked) / 2;
        if (changed && known) lengths.push_back(Ms(moment - *changed).count());
        changed = known ? std::optional(moment) : std::nullopt;
    }
    return lengths;
}

TEST_F(DesktopTest, TheCursorBlinksOnItsScanLinesEvery114Milliseconds) {
    XSession x(1280, 1024, temp_.path());
    DesktopRun run(x, temp_.path() / "run");
    ASSERT_TRUE(run.waitForRows({"C:\\>"}));
    struct Mode {
        const char* name;
        std::vector<std::string> keys;
        int first, last;
    };
    for (const Mode& mode : {Mode{"overwrite", {}, 14, 15}, Mode{"insert", {"Insert"}, 8, 15}}) {
        run.keys(mode.keys);
        const std::vector<int> lit = ScreenRowsOfLines(1, mode.first, mode.last, run.box());
        ASSERT_TRUE(WaitForCursorShape(x, run.box(), 1, 5, lit)) << mode.name << ": no such cursor";
        std::vector<CursorSample> samples = SampleCursor(x, run.box(), 1, 5, 2500ms);
        // Where the sampling was held up, some changes have no known moment: sample on.
        while (PhaseLengthsMs(samples).size() < 10 &&
               samples.back().when - samples.front().asked < 20s) {
            const std::vector<CursorSample> more = SampleCursor(x, run.box(), 1, 5, 500ms);
            samples.insert(samples.end(), more.begin(), more.end());
        }
        std::map<std::vector<int>, int> shapes;
        for (const CursorSample& sample : samples)
            if (!sample.litRows.empty()) ++shapes[sample.litRows];
        ASSERT_EQ(shapes.size(), 1u) << mode.name << ": the cursor showed in more than one shape";
        EXPECT_EQ(shapes.begin()->first, ScreenRowsOfLines(1, mode.first, mode.last, run.box()))
            << mode.name;
        std::vector<double> lengths = PhaseLengthsMs(samples);
        ASSERT_GE(lengths.size(), 10u) << mode.name << ": it hardly blinked";
        std::sort(lengths.begin(), lengths.end());
        EXPECT_NEAR(lengths[lengths.size() / 2], 8000.0 / 70, 10)
            << mode.name << ": the median phase";
    }
}

// The window's geometry as xdotool reports it, "WxH".
std::string WindowSize(const XSession& x, const fs::path& logs) {
    const fs::path out = logs / "geometry.txt";
    x.run({"sh", "-c", "xdotool search --name '^fakecmd$' getwindowgeometry > " + out.string()});
    std::ifstream in(out);
    std::string line, size;
    while (std::getline(in, line))
        if (line.find("Geometry:") != std::string::npos) size = line.substr(line.find(':') + 2);
    return size;
}

// Waits until the window manager has given the window `size`; the size it has at the end.
std::string WaitForWindowSize(const XSession& x, const fs::path& logs, const std::string& size) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    std::string now = WindowSize(x, logs);
    while (now != size && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
        now = WindowSize(x, logs);
    }
    return now;
}

TEST_F(DesktopTest, AltEnterMakesAWindowOfAWholeMultipleOfFourByThreeAndBack) {
    struct Case {
        Monitor monitor;
        std::string window;
    };
    for (const Case& c : {Case{{1280, 1024}, "720x540"}, Case{{1920, 1200}, "1440x1080"}}) {
        TempDirectory temp;
        XSession x(c.monitor.width, c.monitor.height, temp.path());
        DesktopRun run(x, temp.path() / "run");
        ASSERT_TRUE(run.waitForRows({"C:\\>"}));
        const std::string monitor =
            std::to_string(c.monitor.width) + "x" + std::to_string(c.monitor.height);
        EXPECT_EQ(WindowSize(x, temp.path()), monitor);
        run.keys({"alt+Return"});
        EXPECT_EQ(WaitForWindowSize(x, temp.path(), c.window), c.window);
        run.keys({"alt+Return"});
        EXPECT_EQ(WaitForWindowSize(x, temp.path(), monitor), monitor);
        const std::optional<Screenshot> shot = run.waitForRows({"C:\\>"});
        ASSERT_TRUE(shot) << "full screen again";
        EXPECT_EQ(CountWrongPixels(*shot, TextScreen::Of({"C:\\>"}), {1, 5}, run.box()), 0);
    }
}

}  // namespace
}  // namespace desktop_test
