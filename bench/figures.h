// The one line format in which every benchmark prints its figures, for bench/page.sh to copy
// into docs/benchmarks.md:
//
//   figure NAME VALUE UNIT
//   figure NAME VALUE UNIT goal OP LIMIT VERDICT
//
// NAME is the benchmark's name, a dot and the figure's (`terminal_cost.format_ms`); VALUE is the
// figure as printed; UNIT one word (`ms`, `x`, `bytes`, or `-` for none); OP one of <= < >= > and
// VERDICT `met` or `MISSED`. The fields have no blanks in them and one blank between them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bench {

struct Figure {
    std::string name, value, unit;
    std::string goal;     // "OP LIMIT", or empty for a figure without a goal
    std::string verdict;  // "met" or "MISSED" where there is a goal
};

// A goal for a figure: the value must be `op` `limit`.
struct Goal {
    const char* op;
    double limit;
};

std::string FigureLine(const Figure& figure);
// The figure of a line in the format above; nothing for any other line.
std::optional<Figure> ParseFigureLine(std::string_view line);

// `value` with `decimals` places, as the figure's value.
std::string Decimal(double value, int decimals);

// Prints the figure's line on the standard output, `value` with `decimals` places. With a goal,
// the verdict is that of the printed value, the one a reader compares with the limit.
void PrintFigure(const std::string& name, double value, int decimals, const std::string& unit);
void PrintFigure(const std::string& name, double value, int decimals, const std::string& unit,
                 Goal goal);
// A figure that is a word (a file system's name, "identical"), without a unit.
void PrintWord(const std::string& name, const std::string& word);

}  // namespace bench
