/*
 * Parses a TrueType file held in memory and turns characters into glyph numbers and glyph numbers
 * into contours. The constructor reads the metrics and locates the character map once; later calls
 * look up the other tables by tag and read straight from the bytes. Numbers are big-endian and
 * pass through u8, which checks the bounds. Outlines are built by recursion: appendOutline sends a
 * simple glyph to appendSimple and a composite to appendComposite, which calls back for each
 * component with the offsets added up. Whatever cannot be handled raises FontError.
 */
#include "tools/vga_font/true_type.h"

#include <string>

namespace tools::vga_font {
namespace {

// The composite glyph flags that matter here (the OpenType glyf table).
enum CompositeFlag : std::uint16_t {
    kArgsAreWords = 0x0001,
    kArgsAreOffsets = 0x0002,
    kHasScale = 0x0008,
    kMoreComponents = 0x0020,
    kHasXyScale = 0x0040,
    kHasTwoByTwo = 0x0080,
};

// The simple glyph point flags.
enum PointFlag : std::uint8_t {
    kOnCurve = 0x01,
    kShortX = 0x02,
    kShortY = 0x04,
    kRepeat = 0x08,
    kSameOrPositiveX = 0x10,
    kSameOrPositiveY = 0x20,
};

// Composites nest; a font that nests deeper than this is broken or hostile.
constexpr int kMaxCompositeDepth = 8;

}  // namespace

TrueTypeFont::TrueTypeFont(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    readHeaders();
    findUnicodeMap();
}

// The wider readers are built on this one, so an offset taken from a damaged table ends in a
// FontError instead of a read past the buffer.
std::uint8_t TrueTypeFont::u8(std::size_t at) const {
    if (at >= bytes_.size()) throw FontError("the font file ends too soon");
    return bytes_[at];
}

std::uint16_t TrueTypeFont::u16(std::size_t at) const {
    return static_cast<std::uint16_t>(u8(at) << 8 | u8(at + 1));
}

std::uint32_t TrueTypeFont::u32(std::size_t at) const {
    return static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2);
}

// The table directory starts at byte 12 with 16-byte records: tag, checksum, offset, length.
// Offsets count from the start of the file.
TrueTypeFont::Table TrueTypeFont::table(std::string_view tag) const {
    const int count = u16(4);
    for (int i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        const std::string_view name(reinterpret_cast<const char*>(bytes_.data()) + record, 4);
        if (name == tag) return {u32(record + 8), u32(record + 12)};
    }
    throw FontError("the font has no " + std::string(tag) + " table");
}

void TrueTypeFont::readHeaders() {
    if (bytes_.size() < 12) throw FontError("not a TrueType file");
    const Table head = table("head");
    unitsPerEm_ = u16(head.offset + 18);
    longOffsets_ = s16(head.offset + 50) != 0;
    const Table hhea = table("hhea");
    ascender_ = s16(hhea.offset + 4);
    descender_ = s16(hhea.offset + 6);
    metricCount_ = u16(hhea.offset + 34);
    glyphCount_ = u16(table("maxp").offset + 4);
    // A zero metric count would make advanceOf index entry -1, and a zero em has no usable scale.
    if (unitsPerEm_ == 0 || metricCount_ == 0) throw FontError("the font's metrics are empty");
}

// The Unicode BMP map (platform 3 encoding 1, or platform 0), format 4.
void TrueTypeFont::findUnicodeMap() {
    const Table cmap = table("cmap");
    const int count = u16(cmap.offset + 2);
    for (int i = 0; i < count; ++i) {
        const std::size_t record = cmap.offset + 4 + 8 * static_cast<std::size_t>(i);
        const int platformId = u16(record);
        const int encodingId = u16(record + 2);
        // Subtable offsets count from the start of cmap, not of the file. A Unicode subtable in
        // another format is passed over and the search goes on.
        const std::uint32_t at = cmap.offset + u32(record + 4);
        const bool unicode = platformId == 0 || (platformId == 3 && encodingId == 1);
        if (unicode && u16(at) == 4) {
            unicodeMap_ = at;
            return;
        }
    }
    throw FontError("the font has no Unicode character map");
}

int TrueTypeFont::advanceOf(int glyph) const {
    // Glyphs past the last full metric share its advance. With a count of 1, as a monospaced font
    // may have, each glyph uses entry 0.
    const int metric = glyph < metricCount_ ? glyph : metricCount_ - 1;
    return u16(table("hmtx").offset + 4 * static_cast<std::size_t>(metric));
}

std::optional<int> TrueTypeFont::glyphOf(char32_t c) const {
    if (c > 0xFFFF) return std::nullopt;
    // The header stores twice the segment count. Four parallel arrays of 16-bit words follow at
    // byte 14, and the extra 2 in `starts` skips a padding word after the end codes.
    const std::size_t segments = u16(unicodeMap_ + 6) / 2;
    const std::size_t ends = unicodeMap_ + 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t rangeOffsets = deltas + 2 * segments;
    for (std::size_t i = 0; i < segments; ++i) {
        // Segments are sorted by end code, so the first one ending at or after `c` is the only
        // candidate; if it starts after `c`, the character falls in a gap.
        if (u16(ends + 2 * i) < c) continue;
        const std::uint16_t start = u16(starts + 2 * i);
        if (start > c) return std::nullopt;
        const std::uint16_t delta = u16(deltas + 2 * i);
        const std::uint16_t rangeOffset = u16(rangeOffsets + 2 * i);
        unsigned glyph = c;
        if (rangeOffset != 0) {
            // The range offset counts from the position of its own entry in the array, hence the
            // address is built from that entry. A zero found there means no glyph and must be
            // caught before the delta is added.
            glyph = u16(rangeOffsets + 2 * i + rangeOffset + 2 * (c - start));
            if (glyph == 0) return std::nullopt;
        }
        // The delta works modulo 65536, which lets it act as a negative number: 0x41 + 0xFFE3 =
        // 0x10024, which is cut to glyph 0x24.
        glyph = (glyph + delta) & 0xFFFF;
        if (glyph == 0) return std::nullopt;
        return static_cast<int>(glyph);
    }
    return std::nullopt;
}

// Where the glyph's data lies in the file: [first, second); empty for a glyph without contours.
std::pair<std::uint32_t, std::uint32_t> TrueTypeFont::glyphRange(int glyph) const {
    // Component numbers inside composites come through here as well. The loca table has one entry
    // more than there are glyphs, so the last glyph also has an end.
    if (glyph < 0 || glyph >= glyphCount_) throw FontError("no such glyph");
    const std::uint32_t loca = table("loca").offset;
    const std::uint32_t glyf = table("glyf").offset;
    const auto index = static_cast<std::size_t>(glyph);
    if (longOffsets_) return {glyf + u32(loca + 4 * index), glyf + u32(loca + 4 * index + 4)};
    // Short entries hold half the real offset, so 50 stands for byte 100.
    return {glyf + 2u * u16(loca + 2 * index), glyf + 2u * u16(loca + 2 * index + 2)};
}

Outline TrueTypeFont::outlineOf(int glyph) const {
    Outline outline;
    appendOutline(glyph, 0, 0, 0, outline);
    return outline;
}

void TrueTypeFont::appendOutline(int glyph, int dx, int dy, int depth, Outline& out) const {
    if (depth > kMaxCompositeDepth) throw FontError("composite glyphs nest too deep");
    const auto [begin, end] = glyphRange(glyph);
    if (begin == end) return;
    // A negative contour count marks a composite. The glyph header is 10 bytes: this count and
    // four words of bounding box.
    const int contours = s16(begin);
    if (contours >= 0)
        appendSimple(begin, contours, dx, dy, out);
    else
        appendComposite(begin + 10, dx, dy, depth, out);
}

void TrueTypeFont::appendSimple(std::uint32_t at, int contours, int dx, int dy,
                                Outline& out) const {
    std::vector<int> lastPoints;
    for (int i = 0; i < contours; ++i) lastPoints.push_back(u16(at + 10 + 2 * i));
    // The end points are inclusive indices, so a last entry of 7 means 8 points.
    const std::size_t points = contours ? static_cast<std::size_t>(lastPoints.back()) + 1 : 0;
    std::size_t cursor = at + 10 + 2 * static_cast<std::size_t>(contours);
    cursor += 2 + u16(cursor);  // the hinting instructions

    std::vector<std::uint8_t> flags;
    while (flags.size() < points) {
        const std::uint8_t flag = u8(cursor++);
        flags.push_back(flag);
        if (flag & kRepeat)
            for (int repeat = u8(cursor++); repeat > 0; --repeat) flags.push_back(flag);
    }
    // A repeat count may run past the last point; the surplus is cut so that each axis reads
    // exactly one value per point.
    flags.resize(points);

    // Coordinates are deltas: a short one is a byte with its sign in the flag, a long one a
    // signed word, and a missing one repeats the previous value.
    auto readAxis = [&](std::uint8_t shortBit, std::uint8_t sameBit, int origin) {
        std::vector<int> values;
        int value = origin;
        for (std::uint8_t flag : flags) {
            // The second bit has two meanings. With a short step it is the sign: byte 5 gives +5
            // if set, -5 if clear. Without one, set means unchanged and clear means a signed word
            // follows.
            if (flag & shortBit) {
                const int step = u8(cursor++);
                value += (flag & sameBit) ? step : -step;
            } else if (!(flag & sameBit)) {
                value += s16(cursor);
                cursor += 2;
            }
            values.push_back(value);
        }
        return values;
    };
    // All x values precede all y values in the file and both calls advance the same cursor, so
    // this order must stay. Starting from dx and dy shifts the whole glyph, since the rest are
    // deltas.
    const std::vector<int> xs = readAxis(kShortX, kSameOrPositiveX, dx);
    const std::vector<int> ys = readAxis(kShortY, kSameOrPositiveY, dy);

    std::size_t point = 0;
    for (int last : lastPoints) {
        Contour contour;
        // `point` runs on across contours: end points 3 and 7 give points 0 to 3, then 4 to 7.
        for (; point <= static_cast<std::size_t>(last) && point < points; ++point)
            contour.push_back({xs[point], ys[point], (flags[point] & kOnCurve) != 0});
        out.push_back(std::move(contour));
    }
}

// Components placed by offsets; a pixel font has no scaled or point-matched ones.
void TrueTypeFont::appendComposite(std::uint32_t at, int dx, int dy, int depth,
                                   Outline& out) const {
    for (;;) {
        const std::uint16_t flags = u16(at);
        const int component = u16(at + 2);
        at += 4;
        if (!(flags & kArgsAreOffsets) || (flags & (kHasScale | kHasXyScale | kHasTwoByTwo)))
            throw FontError("a composite glyph is transformed: not a pixel font");
        int x = 0;
        int y = 0;
        if (flags & kArgsAreWords) {
            x = s16(at);
            y = s16(at + 2);
            at += 4;
        } else {
            // Byte offsets are signed: 0xFE moves the component by -2.
            x = static_cast<std::int8_t>(u8(at));
            y = static_cast<std::int8_t>(u8(at + 1));
            at += 2;
        }
        // Offsets add up through nested levels, and the growing depth stops a composite that
        // contains itself.
        appendOutline(component, dx + x, dy + y, depth + 1, out);
        if (!(flags & kMoreComponents)) return;
    }
}

}  // namespace tools::vga_font
