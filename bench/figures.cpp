/*
 * Builds the benchmarks' figure lines, prints them and parses them back. The print functions turn
 * a number into text first, then pass a Figure to one formatter, which adds goal and verdict only
 * when the goal is not empty. Parsing splits at single blanks and accepts four or eight words. The
 * formatter checks nothing, so an empty name, value or unit gives a line the parser refuses.
 */
#include "bench/figures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {
namespace {

constexpr std::string_view kFigure = "figure";
constexpr std::string_view kGoal = "goal";

// The words of `line` between single blanks; nothing when two blanks or an edge blank show up.
std::optional<std::vector<std::string>> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', start);
        // For the last word blank is npos, and npos minus start is still at least what is left, so
        // substr takes the rest of the line.
        const std::string_view word = line.substr(start, blank - start);
        if (word.empty()) return std::nullopt;
        words.emplace_back(word);
        if (blank == std::string_view::npos) return words;
        start = blank + 1;
    }
}

bool Holds(double value, std::string_view op, double limit) {
    if (op == "<=") return value <= limit;
    if (op == "<") return value < limit;
    if (op == ">=") return value >= limit;
    return value > limit;
}

bool KnownOp(std::string_view op) {
    return op == "<=" || op == "<" || op == ">=" || op == ">";
}

// The shortest text of `limit` that reads back as it: 1.5, not 1.500000.
std::string LimitText(double limit) {
    char text[32];
    for (int decimals = 0; decimals < 10; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, limit);
        // For 1.1 the text "1" fails and "1.1" reads back equal, which ends the loop; with no
        // match the text with nine decimals stays.
        if (std::strtod(text, nullptr) == limit) break;
    }
    return text;
}

}  // namespace

std::string FigureLine(const Figure& figure) {
    std::string line =
        std::string(kFigure) + " " + figure.name + " " + figure.value + " " + figure.unit;
    if (!figure.goal.empty())
        line += " " + std::string(kGoal) + " " + figure.goal + " " + figure.verdict;
    return line;
}

std::optional<Figure> ParseFigureLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto words = Words(line);
    // Words never returns an empty list, so at(0) cannot throw, even for an empty line.
    if (!words || words->at(0) != kFigure) return std::nullopt;
    const std::vector<std::string>& w = *words;
    if (w.size() == 4) return Figure{w[1], w[2], w[3], "", ""};
    if (w.size() == 8 && w[4] == kGoal && KnownOp(w[5]) && (w[7] == "met" || w[7] == "MISSED"))
        return Figure{w[1], w[2], w[3], w[5] + " " + w[6], w[7]};
    return std::nullopt;
}

std::string Decimal(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintFigure(const std::string& name, double value, int decimals, const std::string& unit) {
    std::printf("%s\n", FigureLine({name, Decimal(value, decimals), unit, "", ""}).c_str());
}

void PrintFigure(const std::string& name, double value, int decimals, const std::string& unit,
                 Goal goal) {
    const std::string printed = Decimal(value, decimals);
    // With two decimals 1.104 prints as 1.10 and meets a goal of <= 1.1, which the unrounded value
    // would miss.
    const bool met = Holds(std::strtod(printed.c_str(), nullptr), goal.op, goal.limit);
    const Figure figure{name, printed, unit, std::string(goal.op) + " " + LimitText(goal.limit),
                        met ? "met" : "MISSED"};
    std::printf("%s\n", FigureLine(figure).c_str());
}

void PrintWord(const std::string& name, const std::string& word) {
    std::printf("%s\n", FigureLine({name, word, "-", "", ""}).c_str());
}

}  // namespace bench
