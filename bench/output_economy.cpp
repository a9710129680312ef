// Terminal output economy: the bytes fakecmd's renderer sends for a recorded session, against
// ncurses for the same screens and against an estimate of the least any renderer could send.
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
#include <vector>

#include "bench/replay.h"
#include "bench/session.h"

namespace {

using bench::FrameKind;

struct Sums {
    int frames = 0;
    std::size_t fakecmd = 0, ncurses = 0, least = 0;
    int lost = 0;  // screens where fakecmd sends more than ncurses
    std::size_t lostBy = 0;
};

double Ratio(std::size_t a, std::size_t b) {
    return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

void PrintRow(const char* name, const Sums& s) {
    std::printf("%-14s %7d %10zu %10zu %10zu %8.3f %8.3f %6d %8zu\n", name, s.frames, s.fakecmd,
                s.ncurses, s.least, Ratio(s.fakecmd, s.ncurses), Ratio(s.fakecmd, s.least), s.lost,
                s.lostBy);
}

std::string Escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "\\e";
        } else if (c < 32 || c == 127) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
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
    const bench::ReplayCount ours = bench::ReplayWithRenderer(frames);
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
    for (Variant& v : variants)
        for (std::size_t bytes : v.count.perFrame) v.total += bytes;
    const Variant& best =
        *std::min_element(variants.begin(), variants.end(),
                          [](const Variant& a, const Variant& b) { return a.total < b.total; });
    const bench::ReplayCount& curses = best.count;
    const std::vector<std::size_t> least = bench::LeastBytes(frames);

    std::vector<Sums> byKind(bench::kFrameKinds);
    Sums total;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // ncurses at its best for each screen is not a real run; the run with idlok is.
        for (Sums* s : {&byKind[static_cast<int>(frames[i].kind)], &total}) {
            ++s->frames;
            s->fakecmd += ours.perFrame[i];
            s->ncurses += curses.perFrame[i];
            s->least += least[i];
            if (ours.perFrame[i] > curses.perFrame[i]) {
                ++s->lost;
                s->lostBy += ours.perFrame[i] - curses.perFrame[i];
            }
        }
    }

    std::printf(
        "Terminal output economy: one recorded session (start, DIR x5, CLS, a whole fake\n"
        "format, 20 edited command lines), %zu screens, 80x25, 16 colours, UTF-8.\n"
        "ncurses: TERM=xterm-256color, %s. least: estimate of the least bytes.\n\n",
        frames.size(), best.name);
    std::printf("%-14s %7s %10s %10s %10s %8s %8s %6s %8s\n", "screens", "count", "fakecmd",
                "ncurses", "least", "f/nc", "f/least", "lost", "lost by");
    for (int k = 0; k < bench::kFrameKinds; ++k)
        PrintRow(bench::KindName(static_cast<FrameKind>(k)), byKind[k]);
    PrintRow("all screens", total);
    std::printf("\nsetup/teardown bytes   fakecmd %zu / %zu   ncurses %zu / %zu\n", ours.setup,
                ours.teardown, curses.setup, curses.teardown);
    std::printf("fakecmd bytes on the cursor shape (DECSCUSR, which ncurses does not send): %zu\n",
                ours.cursorShapeBytes);
    for (const Variant& v : variants)
        std::printf("ncurses %-28s %8zu bytes   f/nc %.3f\n", v.name, v.total,
                    Ratio(total.fakecmd, v.total));
    std::printf("goal fakecmd <= ncurses: %s (%zu vs %zu)\n",
                total.fakecmd <= total.ncurses ? "met" : "MISSED", total.fakecmd, total.ncurses);

    const bool showAll = argc == 4 && std::strcmp(argv[1], "--dump") == 0;
    if (argc == 4 && (showAll || std::strcmp(argv[1], "--show") == 0)) {
        const std::optional<FrameKind> kind = KindNamed(argv[2]);
        int left = std::atoi(argv[3]);
        for (std::size_t i = 0; i < frames.size() && kind && left > 0; ++i) {
            if (frames[i].kind != *kind) continue;
            if (!showAll && ours.perFrame[i] <= curses.perFrame[i]) continue;
            --left;
            std::printf(
                "\nscreen %zu (%s): fakecmd %zu, ncurses %zu, least %zu\n  fakecmd: %s\n"
                "  ncurses: %s\n",
                i, argv[2], ours.perFrame[i], curses.perFrame[i], least[i],
                Escaped(ours.bytes[i]).c_str(), Escaped(curses.bytes[i]).c_str());
        }
    }
    return 0;
}
