// The VGA painter's time: a whole frame painted (the first paint, a CLS, a new window surface),
// one step of the fake format (its two counters), the cursor's blink, and the whole picture
// scaled into the 1280 x 960 box of a 1280 x 1024 monitor. Beside the whole frame, the same
// glyphs painted with a plain test of each glyph bit instead of the painter's table of masks per
// glyph row, so that the table is kept only while it pays.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/figures.h"
#include "bench/results.h"
#include "pc/palette.h"
#include "pc/scaled_picture.h"
#include "pc/vga_glyphs.h"
#include "pc/vga_painter.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 400;

pc::PixelColours Colours() {
    pc::PixelColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = pc::kVgaRgb[i];
    return colours;
}

// The screen after DIR: text on most rows, in light grey on blue.
pc::Frame TextFrame() {
    pc::Frame frame;
    frame.cells.assign(80 * 25, pc::Cell{' ', 0x17});
    for (int row = 1; row <= 24; ++row)
        for (int col = 1; col <= 40; ++col)
            frame.at(row, col).ch = static_cast<std::uint8_t>('A' + (row * 7 + col) % 58);
    return frame;
}

struct Picture {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight);
    pc::PixelBuffer buffer{pixels.data(), kWidth, kHeight, kWidth};
};

void BM_WholeFrame(benchmark::State& state) {
    const pc::Frame frame = TextFrame();
    Picture picture;
    pc::VgaPainter painter(pc::VgaGlyphs(), Colours());
    for (auto _ : state) {
        painter.invalidate();
        benchmark::DoNotOptimize(painter.paint(frame, {}, picture.buffer).size());
    }
}
BENCHMARK(BM_WholeFrame);

// The same cells with a test of each glyph bit, the way without a table.
void BM_WholeFramePlainBits(benchmark::State& state) {
    const pc::Frame frame = TextFrame();
    const pc::PixelColours colours = Colours();
    Picture picture;
    for (auto _ : state) {
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                const pc::Cell& cell = frame.at(row + 1, col + 1);
                const std::uint32_t fg = colours[cell.attr & 15],
                                    bg = colours[(cell.attr >> 4) & 7];
                for (int y = 0; y < 16; ++y) {
                    const std::uint16_t bits =
                        pc::VgaGlyphs()[cell.ch][static_cast<std::size_t>(y)];
                    std::uint32_t* line = &picture.buffer.at(col * 9, row * 16 + y);
                    for (int x = 0; x < 9; ++x) line[x] = (bits >> x & 1) ? fg : bg;
                }
            }
        }
        benchmark::DoNotOptimize(picture.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WholeFramePlainBits);

// The counters of one format step: "Head:" and "Cylinder:" take new digits.
void BM_FormatStep(benchmark::State& state) {
    pc::Frame frame = TextFrame();
    Picture picture;
    pc::VgaPainter painter(pc::VgaGlyphs(), Colours());
    painter.paint(frame, {}, picture.buffer);
    int step = 0;
    for (auto _ : state) {
        ++step;
        frame.at(20, 7).ch = static_cast<std::uint8_t>('0' + step / 4 % 10);
        frame.at(20, 21).ch = static_cast<std::uint8_t>('1' + step % 4);
        benchmark::DoNotOptimize(painter.paint(frame, {}, picture.buffer).size());
    }
}
BENCHMARK(BM_FormatStep);

void BM_CursorBlink(benchmark::State& state) {
    pc::Frame frame = TextFrame();
    frame.cursorVisible = true;
    Picture picture;
    pc::VgaPainter painter(pc::VgaGlyphs(), Colours());
    bool shown = true;
    for (auto _ : state) {
        shown = !shown;
        benchmark::DoNotOptimize(painter.paint(frame, {shown, true}, picture.buffer).size());
    }
}
BENCHMARK(BM_CursorBlink);

void BM_ScaleWholePicture(benchmark::State& state) {
    Picture picture;
    std::vector<std::uint32_t> screen(1280 * 1024);
    const pc::PixelBuffer out{screen.data(), 1280, 1024, 1280};
    const pc::ScaledPicture scaled(kWidth, kHeight, pc::LargestBox(1280, 1024));
    for (auto _ : state)
        benchmark::DoNotOptimize(scaled.copy(picture.buffer, {0, 0, kWidth, kHeight}, out));
}
BENCHMARK(BM_ScaleWholePicture);

}  // namespace

int main(int argc, char** argv) {
    bench::KeepingReporter reporter;
    bench::RunBenchmarks(argc, argv, {"--benchmark_repetitions=5"}, reporter);
    struct Shown {
        const char* benchmark;
        const char* figure;
    };
    const Shown shown[] = {{"BM_WholeFrame", "whole_frame_us"},
                           {"BM_WholeFramePlainBits", "whole_frame_plain_bits_us"},
                           {"BM_FormatStep", "format_step_us"},
                           {"BM_CursorBlink", "cursor_blink_us"},
                           {"BM_ScaleWholePicture", "scale_whole_picture_us"}};
    for (const Shown& s : shown)
        if (const bench::Measured* measured = reporter.find(s.benchmark))
            bench::PrintFigure(std::string("paint_time.") + s.figure, measured->median() * 1e6, 1,
                               "us");
    const bench::Measured* table = reporter.find("BM_WholeFrame");
    const bench::Measured* plain = reporter.find("BM_WholeFramePlainBits");
    if (table && plain)
        bench::PrintFigure("paint_time.table_over_plain_bits", table->median() / plain->median(), 2,
                           "x");
}
