/*
 * Builds cursor and scroll-region sequences, leaving out parameters equal to their defaults, and
 * encodes single PC glyphs.
 */
#include "terminal/render/encoding.h"

#include "pc/glyphs.h"
#include "terminal/sequences.h"

namespace terminal::render {

void Cup(Encoder& out, Pos at) {
    out.put(seq::kCsi);
    if (at.row != 1) out.number(at.row);
    // The separator goes with the column, which keeps its place when the row is omitted: row 1,
    // column 5 gives CSI ;5 and the final byte.
    if (at.col != 1) {
        out.put(seq::kParamSeparator);
        out.number(at.col);
    }
    out.put(seq::kCupFinal);
}

void ScrollRegion(Encoder& out, int top, int bottom, int rows) {
    out.put(seq::kCsi);
    if (top != 1) out.number(top);
    if (bottom != rows) {
        out.put(seq::kParamSeparator);
        out.number(bottom);
    }
    out.put(seq::kDecstbmFinal);
}

void Encoder::glyph(std::uint8_t code, bool utf8) {
    if (code >= 32 && code < 127) {
        put(static_cast<char>(code));
    } else if (string_) {
        const std::size_t before = string_->size();
        pc::AppendGlyph(*string_, code, utf8);
        // AppendGlyph bypasses put(), so the string's growth is added to the count here.
        length_ += string_->size() - before;
    } else {
        std::string bytes;  // the few bytes of one glyph: no allocation
        pc::AppendGlyph(bytes, code, utf8);
        put(bytes);
    }
}

}  // namespace terminal::render
