// The figure lines of the benchmarks and the page made of them: which lines are figures, the
// verdict of a goal, the placeholders filled from a run, and the figures typed by hand that the
// template must not hold.
#include "bench/page/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/figures.h"

namespace {

using bench::Figure;

// A row that is no figure leaves goal and verdict empty, and the loop goes on before comparing
// them. For a figure, empty strings mean that the line states no goal.
struct LineCase {
    const char* line;
    bool figure;
    const char* goal;
    const char* verdict;
};

TEST(FigureLine, TellsFiguresFromOtherLines) {
    const LineCase cases[] = {
        {"figure disk_touch.tmpfs_writing_us 12.30 us", true, "", ""},
        {"figure a.b 1.67 x goal <= 1.5 MISSED", true, "<= 1.5", "MISSED"},
        {"figure a.b 0.9 x goal > 0.5 met\r", true, "> 0.5", "met"},
        {"figure a.b 1.67 x goal <= 1.5", false, "", ""},         // no verdict
        {"figure a.b 1.67 x goal ~ 1.5 met", false, "", ""},      // no such comparison
        {"figure a.b 1.67 x goal <= 1.5 passed", false, "", ""},  // no such verdict
        {"figure a.b 1.67", false, "", ""},                       // no unit
        {"figure  a.b 1.67 x", false, "", ""},                    // two blanks
        {" figure a.b 1.67 x", false, "", ""},
        {"figures a.b 1.67 x", false, "", ""},
        {"BM_DiskTouch/tmpfs/writing 12.3 us 12.1 us 56000", false, "", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const auto figure = bench::ParseFigureLine(c.line);
        ASSERT_EQ(figure.has_value(), c.figure);
        if (!figure) continue;
        EXPECT_EQ(figure->goal, c.goal);
        EXPECT_EQ(figure->verdict, c.verdict);
        // Printing the parsed figure must give the line back byte for byte, so the value keeps its
        // digits as written: 12.30 must not come back as 12.3. The parser drops a closing carriage
        // return, which is put back here for the row that has one.
        EXPECT_EQ(bench::FigureLine(*figure) + (std::string(c.line).back() == '\r' ? "\r" : ""),
                  c.line);
    }
}

// The value is rounded to its decimals before it is held against the goal, so the page never shows
// a verdict its own digits contradict. 1.5004 with 2 decimals prints as 1.50 and meets <= 1.5,
// though the raw value is above it; 1.506 prints as 1.51 and misses.
TEST(FigureLine, VerdictIsThatOfThePrintedValue) {
    struct Case {
        double value;
        int decimals;
        bench::Goal goal;
        const char* line;
    };
    const Case cases[] = {
        {1.5004, 2, {"<=", 1.5}, "figure f.r 1.50 x goal <= 1.5 met"},
        {1.506, 2, {"<=", 1.5}, "figure f.r 1.51 x goal <= 1.5 MISSED"},
        {1.1, 2, {"<=", 1.10}, "figure f.r 1.10 x goal <= 1.1 met"},
        {0, 1, {">", 0}, "figure f.r 0.0 x goal > 0 MISSED"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        bench::PrintFigure("f.r", c.value, c.decimals, "x", c.goal);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.line) + "\n");
    }
}

// A "run script" line opens a section that lasts until the next one: both a. figures belong to
// bench/run.sh, b.bytes to bench/web/run.sh. Tests below count on this split and on the order of
// the lines.
const char* const kRunOutput =
    "run date 2026-12-30\n"
    "run script bench/run.sh\n"
    "BM_Something 12 ms\n"
    "figure a.ms 65.7 ms\n"
    "figure a.ratio 1.67 x goal <= 1.5 MISSED\n"
    "run script bench/web/run.sh\n"
    "| page | 12 ms |\n"
    "figure b.bytes 13198 bytes\n";

TEST(BenchmarksPage, FillsEachPlaceholderFromTheRun) {
    const bench::Page page = bench::RenderPage(
        "On {{run.date}}: {{a.ms}} ms, {{a.ratio}}x (goal {{a.ratio:goal}}: {{a.ratio:verdict}}).",
        bench::ReadRunOutput(kRunOutput));
    // The message is built only when the check fails, that is when there is an error to show, so
    // front() is not called on an empty list.
    EXPECT_TRUE(page.errors.empty()) << page.errors.front();
    EXPECT_EQ(page.text, "On 2026-12-30: 65.7 ms, 1.67x (goal <= 1.5: MISSED).");
}

TEST(BenchmarksPage, ListsEveryFigureOfTheRunInItsTable) {
    const bench::Page page = bench::RenderPage("{{figures}}", bench::ReadRunOutput(kRunOutput));
    EXPECT_EQ(page.text,
              "| figure | value | unit | goal | verdict |\n|---|---|---|---|---|\n"
              "| `a.ms` | 65.7 | ms |  |  |\n"
              "| `a.ratio` | 1.67 | x | <= 1.5 | MISSED |\n"
              "| `b.bytes` | 13198 | bytes |  |  |\n");
}

// The output placeholder gives the script's lines unchanged, figure lines included but without the
// "run script" line. The figures placeholder with a script's name narrows the table to that
// section.
TEST(BenchmarksPage, GivesWhatEachScriptPrinted) {
    const bench::RunOutput run = bench::ReadRunOutput(kRunOutput);
    EXPECT_EQ(bench::RenderPage("{{output bench/web/run.sh}}", run).text,
              "| page | 12 ms |\nfigure b.bytes 13198 bytes\n");
    EXPECT_EQ(bench::RenderPage("{{figures bench/web/run.sh}}", run).text,
              "| figure | value | unit | goal | verdict |\n|---|---|---|---|---|\n"
              "| `b.bytes` | 13198 | bytes |  |  |\n");
    EXPECT_EQ(bench::RenderPage("{{missed}}", run).text, "- `a.ratio`: 1.67 x, goal <= 1.5\n");
    // A run that met its goals gives a sentence, so an empty list cannot be taken for a
    // placeholder left unfilled.
    EXPECT_EQ(
        bench::RenderPage("{{missed}}", bench::ReadRunOutput("figure a.b 1 x goal <= 1 met")).text,
        "No goal was missed in this run.\n");
    EXPECT_EQ(bench::RenderPage("{{output bench/none.sh}}", run).errors,
              std::vector<std::string>{"the run printed nothing for {{output bench/none.sh}}"});
}

TEST(BenchmarksPage, NamesWhatTheRunDidNotPrint) {
    // The second a.ms line makes the figure ambiguous. That is reported once, ahead of the
    // placeholder errors, and {{a.ms}} itself adds no error.
    const std::string output = std::string(kRunOutput) + "figure a.ms 70.1 ms\n";
    const bench::Page page =
        bench::RenderPage("{{a.gone}} {{run.commit}} {{a.ms:goal}} {{a.ms:colour}} {{a.ms}}",
                          bench::ReadRunOutput(output));
    const std::vector<std::string> expected = {
        "the figure a.ms is printed twice",
        "the run printed nothing for {{a.gone}}",
        "the run printed nothing for {{run.commit}}",
        "the run printed nothing for {{a.ms:goal}}",
        "the run printed nothing for {{a.ms:colour}}",
    };
    // The order counts too: after the repeated figure, the errors follow the placeholders through
    // the template. {{a.ms:goal}} is among them because a.ms was printed without a goal.
    EXPECT_EQ(page.errors, expected);
}

TEST(BenchmarksPage, RefusesFiguresTypedByHand) {
    struct Case {
        const char* line;
        bool typed;
    };
    // A decimal point is enough to make a typed figure, as in "ncurses 6.4"; a whole number needs
    // a unit after it, so "3,784 kB" counts and "2,476 steps" does not. Placeholders and text in
    // backquotes are passed over.
    const Case cases[] = {
        {"a whole FORMAT costs 65.7 ms", true},
        {"fakecmd is 1.37x the bare loop", true},
        {"ncurses 6.4 does the same work", true},
        {"the step takes 12 us", true},
        {"a 10 MB line", true},
        {"peak memory 3,784 kB", true},
        {"13,198 bytes in all", true},
        {"30 % of it", true},
        {"costs {{a.ms}} ms, {{a.ratio}}x", false},
        {"an 80x25 pseudo-terminal, 2,476 steps, 24-bit and 256-colour tiers", false},
        {"the UTF-8 bytes of each glyph", false},
        {"run `taskset -c 0,1 scripts/test.sh` or `kRuns = 7`", false},
        {"step 2 of 3 of the OSC 4 replies", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A line yields exactly one find, so a number with a thousands comma such as 13,198 must
        // not be counted as two.
        EXPECT_EQ(bench::HandTypedFigures(c.line).size(), c.typed ? 1u : 0u);
    }
    EXPECT_TRUE(bench::HandTypedFigures("```\nreal 1.5 s\n```\n").empty());
    EXPECT_EQ(bench::HandTypedFigures("text\n```\n1.5\n```\nthen 2.5 ms\n"),
              std::vector<std::string>{"line 5: \"2.5\""});
}

}  // namespace
