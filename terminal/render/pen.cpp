/*
 * Works out the shortest SGR sequence that lets a pen draw a given cell look, along with the pen
 * that results. ChangePen builds two parameter lists, one starting from a reset and one holding
 * just the differences, and Sgr joins each so their byte lengths can be compared. Nothing is
 * written here: the caller must send the sequence and adopt the returned pen together, or its
 * record no longer matches the terminal.
 */
#include "terminal/render/pen.h"

#include <vector>

#include "terminal/sequences.h"

namespace terminal::render {
namespace {

// The SGR parameter that sets a PC colour as foreground or background in the colour tier.
std::string ColourParam(int pc, bool foreground, ColourTier tier) {
    switch (tier) {
        case ColourTier::Direct24: {
            // The packed value splits into decimal red, green and blue: 0xAA5500 would give 170,
            // 85 and 0.
            const std::uint32_t rgb = pc::kVgaRgb[pc];
            return std::string(foreground ? seq::kSgrParamFgRgb : seq::kSgrParamBgRgb) +
                   std::to_string(rgb >> 16) + seq::kParamSeparator +
                   std::to_string((rgb >> 8) & 0xFF) + seq::kParamSeparator +
                   std::to_string(rgb & 0xFF);
        }
        case ColourTier::Cube256:
            return std::string(foreground ? seq::kSgrParamFgIndexed : seq::kSgrParamBgIndexed) +
                   std::to_string(kCube256OfPc[pc]);
        case ColourTier::Standard16:
            break;
    }
    if (!foreground) return std::to_string(seq::kSgrBgBase + kAnsiOfPc[pc & 7]);
    // Colours 8..15 reuse the table entry of their dark counterpart on the bright base: 12 takes
    // entry 4.
    return std::to_string((pc < 8 ? seq::kSgrFgBase : seq::kSgrFgBrightBase) + kAnsiOfPc[pc & 7]);
}

std::string Sgr(const std::vector<std::string>& params) {
    if (params.empty()) return "";
    std::string out = std::string(seq::kCsi) + params[0];
    for (std::size_t i = 1; i < params.size(); ++i) out += seq::kParamSeparator + params[i];
    return out + seq::kSgrFinal;
}

}  // namespace

PenChange ChangePen(const Pen& pen, const Cell& look, ColourTier tier) {
    if (Fits(pen, look)) return {"", pen};
    const bool text = !IsBlankLook(look);

    std::vector<std::string> fromReset{std::string(seq::kSgrParamReset)};
    if (text && Blinks(look)) fromReset.emplace_back(seq::kSgrParamBlink);
    if (text) fromReset.push_back(ColourParam(Fg(look), true, tier));
    fromReset.push_back(ColourParam(Bg(look), false, tier));
    // A blank sends no foreground after the reset, so it is recorded as -1, which matches no cell
    // colour and makes the next text set it.
    const Pen reset =
        text ? Pen{true, Fg(look), Bg(look), Blinks(look)} : Pen{true, -1, Bg(look), false};
    PenChange best{Sgr(fromReset), reset};
    // With an unknown pen there is nothing to compare against, so only the reset is sure to clear
    // leftover attributes.
    if (!pen.known) return best;

    std::vector<std::string> changes;
    if (text && pen.blink != Blinks(look))
        changes.emplace_back(Blinks(look) ? seq::kSgrParamBlink : seq::kSgrParamNoBlink);
    if (text && pen.fg != Fg(look)) changes.push_back(ColourParam(Fg(look), true, tier));
    if (pen.bg != Bg(look)) changes.push_back(ColourParam(Bg(look), false, tier));
    // A blank leaves foreground and blink unsent, so the old values carry over.
    const Pen changed =
        text ? Pen{true, Fg(look), Bg(look), Blinks(look)} : Pen{true, pen.fg, Bg(look), pen.blink};
    // The list cannot be empty here, since a known pen that does not fit differs in something
    // sent. On a tie the differences win, which for a blank keeps the foreground known.
    if (Sgr(changes).size() <= best.sequence.size()) best = {Sgr(changes), changed};
    return best;
}

}  // namespace terminal::render
