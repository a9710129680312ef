// The shared VGA painter as the page would run it: compiled to WebAssembly, painting a frame of
// cells given by the page into RGBA pixels in the module's memory, for the page to put on its
// canvas. For the comparison with the page's own drawing (painter_cost.mjs).
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pc/palette.h"
#include "pc/vga_glyphs.h"
#include "pc/vga_painter.h"

namespace {

// The canvas's pixels are R, G, B, A bytes: as little-endian words, 0xAABBGGRR.
pc::PixelColours CanvasColours() {
    pc::PixelColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint32_t rgb = pc::kVgaRgb[i];
        colours[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
    }
    return colours;
}

struct State {
    pc::Frame frame;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(720 * 400);
    pc::VgaPainter painter{pc::VgaGlyphs(), CanvasColours()};
    std::array<int, 4> dirty{};  // top, left, bottom, right cell of what the last paint changed
    State() { frame.cells.assign(80 * 25, pc::Cell{' ', 0x07}); }
};

State& TheState() {
    static State state;
    return state;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint8_t* Cells() {
    return &TheState().frame.cells.front().ch;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t* Pixels() {
    return TheState().pixels.data();
}

EMSCRIPTEN_KEEPALIVE int* Dirty() {
    return TheState().dirty.data();
}

// Paints what changed; the cells painted, their bounding box in Dirty().
EMSCRIPTEN_KEEPALIVE int Paint() {
    State& state = TheState();
    const auto& spans = state.painter.paint(state.frame, {}, {state.pixels.data(), 720, 400, 720});
    if (spans.empty()) return 0;
    state.dirty = {spans.front().row, 80, spans.back().row, -1};
    int cells = 0;
    for (const pc::CellSpan& span : spans) {
        state.dirty[1] = std::min(state.dirty[1], span.left);
        state.dirty[3] = std::max(state.dirty[3], span.right);
        cells += span.right - span.left + 1;
    }
    return cells;
}
}
