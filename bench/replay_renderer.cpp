#include <string_view>

#include "bench/replay.h"
#include "platform/renderer.h"
#include "platform/sequences.h"

namespace bench {
namespace {

// The DECSCUSR sequences fakecmd uses for its two cursor shapes.
std::size_t ShapeBytes(std::string_view bytes) {
    std::size_t total = 0;
    for (std::string_view shape : {std::string_view("\x1b[3 q"), std::string_view("\x1b[1 q")}) {
        for (std::size_t at = bytes.find(shape); at != std::string_view::npos;
             at = bytes.find(shape, at + 1))
            total += shape.size();
    }
    return total;
}

// What fakecmd sends before the first screen and after the last: the modes it sets and puts
// back (scroll region, autowrap, attributes, the cursor placed, shown and its shape reset).
std::size_t SetupBytes() {
    namespace seq = platform::seq;
    return seq::kScrollRegionReset.size() + seq::kAutowrapOff.size() + seq::kSgrReset.size();
}
std::size_t TeardownBytes(const platform::Frame& last) {
    namespace seq = platform::seq;
    const std::string cup =
        "\x1b[" + std::to_string(last.cursorRow) + ";" + std::to_string(last.cursorCol) + "H";
    return seq::kScrollRegionReset.size() + seq::kSgrReset.size() + seq::kAutowrapOn.size() +
           cup.size() + seq::kCursorShow.size() + seq::kCursorDefaultShape.size();
}

}  // namespace

ReplayCount ReplayWithRenderer(const std::vector<ShownFrame>& frames,
                               platform::RendererOptions options) {
    platform::Renderer renderer(options);
    renderer.setTerminalSize(25, 80);
    renderer.invalidate();
    ReplayCount count;
    count.setup = SetupBytes();
    std::string out;
    for (const ShownFrame& shown : frames) {
        out.clear();
        renderer.render(shown.frame, out);
        count.perFrame.push_back(out.size());
        count.bytes.push_back(out);
        count.cursorShapeBytes += ShapeBytes(out);
    }
    const platform::Frame& last = frames.back().frame;
    count.teardown = TeardownBytes(last);
    return count;
}

}  // namespace bench
