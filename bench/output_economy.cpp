// Terminal output economy: the bytes fakecmd's renderer sends for a recorded session, against
// ncurses for the same screens doing the same work (the cursor placed only where it is shown,
// its shape set, one beep per screen with bells, the set-up bytes counted on both sides in the
// start screen) and against a lower bound that no renderer can go below.
//
//   output_economy [--show KIND N]   also prints the bytes of the first N screens of that kind
//                                    on which fakecmd sends more than ncurses
//   output_economy [--dump KIND N]   the same for the first N screens of that kind
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figures.h"
#include "bench/replay.h"
#include "bench/session.h"
#include "tests/support/escaped.h"

namespace {

using bench::FrameKind;

struct Sums {
    int frames = 0;
    std::size_t fakecmd = 0, ncurses = 0, bound = 0;
    int lost = 0;  // screens where fakecmd sends more than ncurses
    std::size_t lostBy = 0;
};

double Ratio(std::size_t a, std::size_t b) {
    return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

void PrintRow(const char* name, const Sums& s) {
    std::printf("%-14s %7d %10zu %10zu %10zu %8.3f %8.3f %6d %8zu\n", name, s.frames, s.fakecmd,
                s.ncurses, s.bound, Ratio(s.fakecmd, s.ncurses), Ratio(s.fakecmd, s.bound), s.lost,
                s.lostBy);
}

// Bytes spent on DECSCUSR cursor shapes.
std::size_t ShapeBytes(const std::vector<std::string>& frames) {
    std::size_t total = 0;
    for (const std::string& bytes : frames)
        for (std::string_view shape : {std::string_view("\x1b[3 q"), std::string_view("\x1b[1 q")})
            for (std::size_t at = bytes.find(shape); at != std::string::npos;
                 at = bytes.find(shape, at + 1))
                total += shape.size();
    return total;
}

std::size_t Total(const bench::ReplayCount& count) {
    std::size_t total = count.setup;
    for (std::size_t bytes : count.perFrame) total += bytes;
    return total;
}

// A kind's name as part of a figure's name: "edit key" as "edit_key".
std::string KindKey(FrameKind kind) {
    std::string key = bench::KindName(kind);
    for (char& c : key)
        if (c == ' ') c = '_';
    return key;
}

// The figures of one row of the table; `goal`, where given, is that of fakecmd / ncurses.
void PrintFigures(const std::string& at, const Sums& s, const bench::Goal* goal = nullptr) {
    bench::PrintFigure(at + "_screens", s.frames, 0, "-");
    bench::PrintFigure(at + "_bytes", static_cast<double>(s.fakecmd), 0, "bytes");
    bench::PrintFigure(at + "_ncurses_bytes", static_cast<double>(s.ncurses), 0, "bytes");
    if (goal)
        bench::PrintFigure(at + "_over_ncurses", Ratio(s.fakecmd, s.ncurses), 2, "x", *goal);
    else
        bench::PrintFigure(at + "_over_ncurses", Ratio(s.fakecmd, s.ncurses), 2, "x");
    bench::PrintFigure(at + "_screens_over_ncurses", s.lost, 0, "-");
}

std::optional<FrameKind> KindNamed(const char* name) {
    for (int k = 0; k < bench::kFrameKinds; ++k)
        if (std::strcmp(bench::KindName(static_cast<FrameKind>(k)), name) == 0)
            return static_cast<FrameKind>(k);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<bench::ShownFrame> frames = bench::RecordSession(bench::StandardSession());
    bench::ReplayCount ours = bench::ReplayWithRenderer(frames);
    const std::size_t rendererBytes = Total(ours) - ours.setup;
    // ncurses set up three ways; the comparison is with the one that sends least.
    struct Variant {
        const char* name;
        bench::ReplayCount count;
        std::size_t total = 0;
    };
    std::vector<Variant> variants = {
        {"idlok on, pairs 1-128", bench::ReplayWithNcurses(frames, true)},
        {"idlok off, pairs 1-128", bench::ReplayWithNcurses(frames, false)},
        {"idlok on, 7 on 1 as pair 0", bench::ReplayWithNcurses(frames, true, 0x17)},
    };
    for (Variant& v : variants) v.total = Total(v.count);
    const Variant& best =
        *std::min_element(variants.begin(), variants.end(),
                          [](const Variant& a, const Variant& b) { return a.total < b.total; });
    bench::ReplayCount curses = best.count;
    // Set-up bytes belong to the start screen, on both sides.
    ours.perFrame.front() += ours.setup;
    curses.perFrame.front() += curses.setup;
    const std::vector<std::size_t> bound = bench::LowerBound(frames);

    std::vector<Sums> byKind(bench::kFrameKinds);
    Sums total;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // ncurses at its best for each screen is not a real run; the run with idlok is.
        for (Sums* s : {&byKind[static_cast<int>(frames[i].kind)], &total}) {
            ++s->frames;
            s->fakecmd += ours.perFrame[i];
            s->ncurses += curses.perFrame[i];
            s->bound += bound[i];
            if (ours.perFrame[i] > curses.perFrame[i]) {
                ++s->lost;
                s->lostBy += ours.perFrame[i] - curses.perFrame[i];
            }
        }
    }

    std::printf(
        "Terminal output economy: one recorded session (start, DIR x5, CLS, a whole fake\n"
        "format, 20 edited command lines), %zu screens, 80x25, 16 colours, UTF-8.\n"
        "ncurses: TERM=xterm-256color, %s, leaveok on screens with the cursor hidden.\n"
        "bound: a lower bound (only new glyphs, bells, cursor visibility and shape).\n\n",
        frames.size(), best.name);
    std::printf("%-14s %7s %10s %10s %10s %8s %8s %6s %8s\n", "screens", "count", "fakecmd",
                "ncurses", "bound", "f/nc", "f/bound", "lost", "lost by");
    for (int k = 0; k < bench::kFrameKinds; ++k)
        PrintRow(bench::KindName(static_cast<FrameKind>(k)), byKind[k]);
    PrintRow("all screens", total);
    std::printf("\nsetup/teardown bytes   fakecmd %zu / %zu   ncurses %zu / %zu\n", ours.setup,
                ours.teardown, curses.setup, curses.teardown);
    std::printf(
        "bytes on the cursor shape (DECSCUSR; ncurses through terminfo's Ss): fakecmd %zu,"
        " ncurses %zu\n",
        ShapeBytes(ours.bytes), ShapeBytes(curses.bytes));
    std::printf("fakecmd's renderer alone (without set-up): %zu bytes\n", rendererBytes);
    const struct {
        const char* name;
        terminal::ColourTier tier;
    } tiers[] = {{"16 colours", terminal::ColourTier::Standard16},
                 {"256-colour cube", terminal::ColourTier::Cube256},
                 {"24-bit", terminal::ColourTier::Direct24}};
    for (const auto& t : tiers) {
        const bench::ReplayCount count = bench::ReplayWithRenderer(frames, {.colours = t.tier});
        std::printf("fakecmd colour tier %-16s %8zu bytes (with set-up)\n", t.name, Total(count));
    }
    for (const Variant& v : variants)
        std::printf("ncurses %-28s %8zu bytes   f/nc %.3f\n", v.name, v.total,
                    Ratio(total.fakecmd, v.total));
    std::printf("goal fakecmd <= ncurses: %s (%zu vs %zu)\n\n",
                total.fakecmd <= total.ncurses ? "met" : "MISSED", total.fakecmd, total.ncurses);

    bench::PrintWord("output_economy.ncurses_version", bench::NcursesVersion());
    bench::PrintWord("output_economy.ncurses_setup", std::string(best.name) == variants[2].name
                                                         ? "idlok_and_pair_0"
                                                         : "idlok_and_pairs");
    for (int k = 0; k < bench::kFrameKinds; ++k)
        PrintFigures("output_economy." + KindKey(static_cast<FrameKind>(k)), byKind[k]);
    const bench::Goal noMoreThanNcurses{"<=", 1};
    PrintFigures("output_economy.all", total, &noMoreThanNcurses);
    bench::PrintFigure("output_economy.setup_bytes", static_cast<double>(ours.setup), 0, "bytes");
    bench::PrintFigure("output_economy.ncurses_setup_bytes", static_cast<double>(curses.setup), 0,
                       "bytes");
    bench::PrintFigure("output_economy.shape_bytes", static_cast<double>(ShapeBytes(ours.bytes)), 0,
                       "bytes");
    bench::PrintFigure("output_economy.ncurses_shape_bytes",
                       static_cast<double>(ShapeBytes(curses.bytes)), 0, "bytes");
    bench::PrintFigure("output_economy.renderer_bytes", static_cast<double>(rendererBytes), 0,
                       "bytes");
    for (const auto& t : tiers) {
        if (t.tier == terminal::ColourTier::Standard16) continue;
        const bench::ReplayCount count = bench::ReplayWithRenderer(frames, {.colours = t.tier});
        bench::PrintFigure(
            std::string("output_economy.") +
                (t.tier == terminal::ColourTier::Cube256 ? "tier_256" : "tier_24bit") + "_bytes",
            static_cast<double>(Total(count)), 0, "bytes");
    }
    bench::PrintFigure("output_economy.bound_bytes", static_cast<double>(total.bound), 0, "bytes");
    bench::PrintFigure("output_economy.over_bound", Ratio(total.fakecmd, total.bound), 1, "x");

    const bool showAll = argc == 4 && std::strcmp(argv[1], "--dump") == 0;
    if (argc == 4 && (showAll || std::strcmp(argv[1], "--show") == 0)) {
        const std::optional<FrameKind> kind = KindNamed(argv[2]);
        int left = std::atoi(argv[3]);
        for (std::size_t i = 0; i < frames.size() && kind && left > 0; ++i) {
            if (frames[i].kind != *kind) continue;
            if (!showAll && ours.perFrame[i] <= curses.perFrame[i]) continue;
            --left;
            std::printf(
                "\nscreen %zu (%s): fakecmd %zu, ncurses %zu, bound %zu\n  fakecmd: %s\n"
                "  ncurses: %s\n",
                i, argv[2], ours.perFrame[i], curses.perFrame[i], bound[i],
                support::Escaped(ours.bytes[i]).c_str(), support::Escaped(curses.bytes[i]).c_str());
        }
    }
    return 0;
}
