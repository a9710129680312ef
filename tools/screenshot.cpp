// Draws fakecmd's screen after DIR and FORMAT as an SVG picture for the README.
//
//     screenshot OUT.svg
//
// Runs the real program in an 80x25 pseudo-terminal (tests/e2e/harness.h), types "dir" and
// "format", waits for the prompt after the format and writes every cell as a rectangle in its
// background colour with its glyph in the foreground colour, using the VGA values of the PC
// palette. The cursor is drawn as the underline it is while a line is read.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "harness.h"

namespace {

constexpr int kCellWidth = 9, kCellHeight = 16;  // the VGA text cell
constexpr int kFontSize = 14, kBaseline = 12;

constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// A colour number as the harness reports it, with the terminal's default taken as the PC's
// light grey on black.
const char* colour(int number, int fallback) {
    if (number >= 0 && number < 16) return kPalette[number];
    return kPalette[fallback];
}

std::string escaped(std::string_view glyph) {
    std::string out;
    for (char ch : glyph) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

std::string svg(const e2e::Session& s) {
    const int width = s.cols() * kCellWidth, height = s.rows() * kCellHeight;
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
           " " + std::to_string(height) + "\">\n";
    out +=
        "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
        "font-size=\"" +
        std::to_string(kFontSize) + "\" text-anchor=\"middle\" xml:space=\"preserve\">\n";
    for (int r = 1; r <= s.rows(); ++r) {
        for (int c = 1; c <= s.cols(); ++c) {
            const e2e::Cell cell = s.cell(r, c);
            const int x = (c - 1) * kCellWidth, y = (r - 1) * kCellHeight;
            out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                   "\" width=\"" + std::to_string(kCellWidth) + "\" height=\"" +
                   std::to_string(kCellHeight) + "\" fill=\"" + colour(cell.bg, 0) + "\"/>";
            if (!cell.glyph.empty() && cell.glyph != " ") {
                // The glyph is centred in its cell; the cell width is odd, so the centre is a half.
                out += "<text x=\"" + std::to_string(x + kCellWidth / 2) + ".5\" y=\"" +
                       std::to_string(y + kBaseline) + "\" fill=\"" + colour(cell.fg, 7) + "\">" +
                       escaped(cell.glyph) + "</text>";
            }
            out += "\n";
        }
    }
    const e2e::Cursor cursor = s.cursor();
    if (cursor.visible) {
        const e2e::Cell under = s.cell(cursor.row, cursor.col);
        out += "<rect x=\"" + std::to_string((cursor.col - 1) * kCellWidth) + "\" y=\"" +
               std::to_string(cursor.row * kCellHeight - 2) + "\" width=\"" +
               std::to_string(kCellWidth) + "\" height=\"2\" fill=\"" + colour(under.fg, 7) +
               "\"/>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: screenshot OUT.svg\n";
        return 2;
    }
    try {
        e2e::Session s(e2e::Options{.rows = 25, .cols = 80});
        s.type("dir\r");
        s.type("format\r");
        // The prompt after the format stands below the counter row, which ends on 619 and 4.
        const bool done = s.waitUntil(
            [&] {
                const std::string text = s.screenText();
                const auto counters = text.find("Head: 619 Cylinder: 4");
                return counters != std::string::npos &&
                       text.find("C:\\>", counters) != std::string::npos && s.cursor().visible;
            },
            120000);
        if (!done) {
            std::cerr << "screenshot: no prompt after the format:\n" << s.screenText() << "\n";
            return 1;
        }
        s.settle();
        std::ofstream file(argv[1], std::ios::binary);
        file << svg(s);
        file.close();
        if (!file) {
            std::perror(argv[1]);
            return 1;
        }
        s.key("Ctrl+c");
        s.key("Enter");
        s.waitExit();
    } catch (const std::exception& e) {
        std::cerr << "screenshot: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
