// Render time by kind of frame: the recorded session's frames replayed through the renderer,
// each timed on copies of the renderer as it stood before that frame, grouped by what changed
// since the frame before. The reference is the whole screen: a frame painted on a terminal whose
// contents are unknown, as after a resize or a stop and continue. The goals: a frame identical to
// what the terminal shows costs at most 1/100 of that, one changing 1-3 cells at most 1/20.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/session.h"
#include "terminal/render/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCopies = 64;  // renders timed together, each on its own copy

enum Kind { Unchanged, FewCells, OneRow, SeveralRows, Scrolled, WholeScreen, kKinds };
constexpr const char* kKindNames[kKinds] = {"unchanged",    "1-3 cells", "a row",
                                            "several rows", "a scroll",  "whole screen"};
// The same kinds in the figures' names.
constexpr const char* kKindKeys[kKinds] = {"unchanged",    "few_cells", "row",
                                           "several_rows", "scroll",    "whole_screen"};

Kind KindOf(const pc::Frame& before, const pc::Frame& now) {
    if (!now.scrolls.empty()) return Scrolled;
    int cells = 0;
    int firstRow = 0, lastRow = 0;
    for (int row = 1; row <= now.height; ++row) {
        for (int col = 1; col <= now.width; ++col) {
            if (before.at(row, col) == now.at(row, col)) continue;
            ++cells;
            if (!firstRow) firstRow = row;
            lastRow = row;
        }
    }
    if (cells == 0) return Unchanged;
    if (cells <= 3) return FewCells;
    return firstRow == lastRow ? OneRow : SeveralRows;
}

struct Sum {
    int frames = 0;
    double seconds = 0;
    double mean() const { return frames ? seconds / frames : 0; }
};

// The seconds one render of `frame` takes from the renderer state `from`, on `kCopies` copies.
double TimeRender(const terminal::render::Renderer& from, const pc::Frame& frame, bool invalidate) {
    std::vector<terminal::render::Renderer> copies(kCopies, from);
    if (invalidate)
        for (terminal::render::Renderer& r : copies) r.invalidate();
    std::vector<std::string> outs(kCopies);
    for (std::string& out : outs) out.reserve(1 << 16);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kCopies; ++i) copies[i].render(frame, outs[i]);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds / kCopies;
}

}  // namespace

int main() {
    const std::vector<bench::ShownFrame> frames = bench::RecordSession(bench::StandardSession());
    terminal::render::Renderer renderer({});
    renderer.setTerminalSize(25, 80);
    Sum sums[kKinds];
    std::string out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const pc::Frame& frame = frames[i].frame;
        if (i > 0) {
            Sum& s = sums[KindOf(frames[i - 1].frame, frame)];
            ++s.frames;
            s.seconds += TimeRender(renderer, frame, false);
        }
        if (i % 8 == 0) {
            ++sums[WholeScreen].frames;
            sums[WholeScreen].seconds += TimeRender(renderer, frame, true);
        }
        out.clear();
        renderer.render(frame, out);
        // The same frame again, as the terminal now shows it (the host has cleared the hints).
        pc::Frame again = frame;
        again.scrolls.clear();
        again.bells = 0;
        ++sums[Unchanged].frames;
        sums[Unchanged].seconds += TimeRender(renderer, again, false);
    }

    const double whole = sums[WholeScreen].mean();
    std::printf(
        "Render time per frame, the recorded session (%zu frames) at 80x25, 16 colours, by what\n"
        "changed since the frame before; 'unchanged' includes every frame rendered a second\n"
        "time; 'whole screen' paints every 8th frame on a terminal of unknown contents.\n\n",
        frames.size());
    std::printf("%-14s %8s %12s %12s  %s\n", "kind", "frames", "us/frame", "/ whole", "goal");
    for (int k = 0; k < kKinds; ++k) {
        const double ratio = whole > 0 ? sums[k].mean() / whole : 0;
        std::string goal;
        if (k == Unchanged) goal = ratio <= 0.01 ? "<= 1/100: met" : "<= 1/100: MISSED";
        if (k == FewCells) goal = ratio <= 0.05 ? "<= 1/20: met" : "<= 1/20: MISSED";
        std::printf("%-14s %8d %12.3f %12.4f  %s\n", kKindNames[k], sums[k].frames,
                    sums[k].mean() * 1e6, ratio, goal.c_str());
    }
    std::printf("\n");
    for (int k = 0; k < kKinds; ++k) {
        const std::string at = std::string("render_time.") + kKindKeys[k];
        const double ratio = whole > 0 ? sums[k].mean() / whole : 0;
        bench::PrintFigure(at + "_frames", sums[k].frames, 0, "-");
        bench::PrintFigure(at + "_us", sums[k].mean() * 1e6, 2, "us");
        if (k == Unchanged)
            bench::PrintFigure(at + "_over_whole", ratio, 4, "x", {"<=", 0.01});
        else if (k == FewCells)
            bench::PrintFigure(at + "_over_whole", ratio, 4, "x", {"<=", 0.05});
        else if (k != WholeScreen)
            bench::PrintFigure(at + "_over_whole", ratio, 3, "x");
    }
    return 0;
}
