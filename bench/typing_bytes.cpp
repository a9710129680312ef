// Bytes per typed character: a line typed key by key at the prompt, each key a printable
// character at the end of the text in overwrite mode, rendered as fakecmd renders it. Prints
// the median and every kind of frame that was sent, with the glyph shown as <g>.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/replay.h"
#include "bench/session.h"
#include "tests/support/escaped.h"

namespace {

// Characters typed after the prompt: 120 of them, so the line runs on into a second row.
std::string TypedText() {
    std::string text;
    for (int i = 0; i < 120; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// The frame's bytes with the typed glyph replaced by <g>.
std::string Pattern(const std::string& bytes, char typed) {
    const std::size_t at = bytes.find(typed);
    if (at == std::string::npos) return support::Escaped(bytes);
    return support::Escaped(bytes.substr(0, at)) + "<g>" + support::Escaped(bytes.substr(at + 1));
}

const char* WhyOf(const std::string& pattern) {
    if (pattern == "<g>") return "the glyph alone: the cursor moves on by itself";
    if (pattern.find("<g>\\x0a\\x0d") != std::string::npos)
        return "glyph in column 80; autowrap is off, so LF CR takes the cursor to the next row";
    return "the glyph and a cursor move";
}

}  // namespace

int main() {
    const std::string text = TypedText();
    const std::vector<bench::ShownFrame> frames =
        bench::RecordSession({{bench::Keys(text), bench::FrameKind::Bad}});
    const bench::ReplayCount ours = bench::ReplayWithRenderer(frames);

    std::vector<std::size_t> sizes;
    std::map<std::string, int> patterns;
    std::size_t typed = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].kind != bench::FrameKind::Key) continue;
        sizes.push_back(ours.perFrame[i]);
        ++patterns[Pattern(ours.bytes[i], text[typed++])];
    }
    std::vector<std::size_t> sorted = sizes;
    std::sort(sorted.begin(), sorted.end());

    std::printf(
        "Bytes per typed character (overwrite mode, at the end of the text, %zu keys,\n"
        "the line starting at column 5 of row 1 and running on into row 2)\n\n",
        sizes.size());
    std::printf("%-10s %6s %6s %6s %8s\n", "keys", "min", "median", "max", "mean");
    std::size_t sum = 0;
    for (std::size_t s : sizes) sum += s;
    std::printf("%-10zu %6zu %6zu %6zu %8.2f\n\n", sizes.size(), sorted.front(),
                sorted[sorted.size() / 2], sorted.back(),
                static_cast<double>(sum) / static_cast<double>(sizes.size()));
    std::printf("%-6s %-6s %-40s %s\n", "count", "bytes", "sent", "why");
    for (const auto& [pattern, count] : patterns) {
        std::size_t bytes = 0;
        for (std::size_t i = 0, k = 0; i < frames.size(); ++i)
            if (frames[i].kind == bench::FrameKind::Key &&
                Pattern(ours.bytes[i], text[k++]) == pattern)
                bytes = ours.perFrame[i];
        std::printf("%-6d %-6zu %-40s %s\n", count, bytes, pattern.c_str(), WhyOf(pattern));
        if (pattern.find("<g>\\x0a\\x0d") != std::string::npos)
            bench::PrintFigure("typing_bytes.last_column", static_cast<double>(bytes), 0, "bytes");
    }
    bench::PrintFigure("typing_bytes.keys", static_cast<double>(sizes.size()), 0, "-");
    bench::PrintFigure("typing_bytes.median", static_cast<double>(sorted[sorted.size() / 2]), 0,
                       "bytes");
    bench::PrintFigure("typing_bytes.max", static_cast<double>(sorted.back()), 0, "bytes");
    return 0;
}
