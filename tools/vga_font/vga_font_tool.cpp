// Build tool: makes the glyphs of the TrueType VGA font into the page's font script or into C++.
//
//   vga_font_tool FONT.ttf OUT.js
//   vga_font_tool FONT.ttf OUT.cpp
//   vga_font_tool FONT.ttf OUT.svg
//
// The script sets `fakecmdVgaFont` to the 256 glyphs in base64: per glyph 16 rows, top first,
// each a little-endian 16-bit word whose bit x is column x from the left, and
// `fakecmdPcCharacters` to the 256 Unicode characters that the codes stand for (the screen's text
// as a screen reader reads it). The C++ source defines pc::VgaGlyphs() (pc/vga_glyphs.h) with
// the same rows. The SVG is the desktop edition's icon:
// the prompt C:\> and the underline cursor in the VGA's glyphs, light grey on a blue screen.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pc/glyphs.h"
#include "tools/vga_font/vga_font.h"

namespace {

namespace font = tools::vga_font;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (left > 2) group |= bytes[i + 2];
        for (int k = 0; k < 4; ++k)
            out += k <= static_cast<int>(left) ? kBase64[group >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

std::vector<std::uint8_t> RowBytes(const font::VgaFont& glyphs) {
    std::vector<std::uint8_t> bytes;
    for (const font::GlyphRows& rows : glyphs) {
        for (std::uint16_t row : rows) {
            bytes.push_back(static_cast<std::uint8_t>(row & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(row >> 8));
        }
    }
    return bytes;
}

constexpr char kAttribution[] =
    "The VGA ROM font, 9 x 16: Px_IBM_VGA9 of the Ultimate Oldschool PC Font Pack by VileR, CC "
    "BY-SA 4.0.";

// Every code's character as the contents of a JavaScript string literal, \uXXXX each (the PC's
// glyphs are all in the Basic Multilingual Plane).
std::string PcCharacters() {
    std::string out;
    for (int code = 0; code < 256; ++code) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X",
                      static_cast<unsigned>(pc::GlyphOf(static_cast<std::uint8_t>(code))));
        out += escape;
    }
    return out;
}

std::string Script(const font::VgaFont& glyphs) {
    return std::string("// ") + kAttribution + "\nvar fakecmdVgaFont = '" +
           Base64(RowBytes(glyphs)) + "';\nvar fakecmdPcCharacters = '" + PcCharacters() + "';\n";
}

std::string CppSource(const font::VgaFont& glyphs) {
    std::string source = std::string("// ") + kAttribution +
                         " Made by vga_font_tool.\n#include \"pc/vga_glyphs.h\"\n\nnamespace pc "
                         "{\nnamespace {\nconstexpr VgaFont kGlyphs = {{\n";
    char row[8];
    for (const font::GlyphRows& rows : glyphs) {
        source += "    {{";
        for (std::uint16_t line : rows) {
            std::snprintf(row, sizeof row, "0x%03X,", line);
            source += row;
        }
        source += "}},\n";
    }
    return source +
           "}};\n}  // namespace\n\nconst VgaFont& VgaGlyphs() {\n    return kGlyphs;\n}\n\n}  // "
           "namespace pc\n";
}

// The icon, 48 x 48 pixels: a 4:3 blue screen, and on it the prompt in the glyphs' own pixels,
// each run of lit pixels of a scan line one rectangle.
std::string Icon(const font::VgaFont& glyphs) {
    constexpr int kSize = 48, kScreenTop = 6, kScreenHeight = 36, kTextLeft = 1, kTextTop = 12;
    constexpr std::string_view kPrompt = "C:\\>";
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
        "viewBox=\"0 0 48 48\" shape-rendering=\"crispEdges\">\n<!-- " +
        std::string(kAttribution) + " -->\n";
    svg += "<rect width=\"" + std::to_string(kSize) + "\" height=\"" + std::to_string(kSize) +
           "\" fill=\"#000000\"/>\n<rect y=\"" + std::to_string(kScreenTop) + "\" width=\"" +
           std::to_string(kSize) + "\" height=\"" + std::to_string(kScreenHeight) +
           "\" fill=\"#0000AA\"/>\n<g fill=\"#AAAAAA\">\n";
    auto run = [&](int x, int y, int width) {
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(width) + "\" height=\"1\"/>\n";
    };
    for (std::size_t i = 0; i < kPrompt.size(); ++i) {
        const font::GlyphRows& rows = glyphs[static_cast<unsigned char>(kPrompt[i])];
        const int left = kTextLeft + static_cast<int>(i) * font::kGlyphWidth;
        for (int y = 0; y < font::kGlyphHeight; ++y) {
            for (int x = 0; x < font::kGlyphWidth;) {
                if (!(rows[static_cast<std::size_t>(y)] >> x & 1)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < font::kGlyphWidth && (rows[static_cast<std::size_t>(y)] >> end & 1))
                    ++end;
                run(left + x, kTextTop + y, end - x);
                x = end;
            }
        }
    }
    // The underline cursor in the cell after the prompt: its scan lines 14 and 15.
    const int cursor = kTextLeft + static_cast<int>(kPrompt.size()) * font::kGlyphWidth;
    for (int y = 14; y <= 15; ++y) run(cursor, kTextTop + y, font::kGlyphWidth);
    return svg + "</g>\n</svg>\n";
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::vector<std::uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw font::FontError(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT.ttf OUT.js|OUT.cpp|OUT.svg\n", argv[0]);
        return 2;
    }
    try {
        const font::TrueTypeFont ttf(ReadFile(argv[1]));
        const font::VgaFont glyphs = font::BuildVgaFont(ttf);
        std::ofstream out(argv[2], std::ios::binary);
        out << (EndsWith(argv[2], ".cpp")   ? CppSource(glyphs)
                : EndsWith(argv[2], ".svg") ? Icon(glyphs)
                                            : Script(glyphs));
        if (!out.flush()) throw font::FontError(std::string("cannot write ") + argv[2]);
    } catch (const font::FontError& error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
