#include <string_view>

#include "bench/replay.h"
#include "platform/renderer.h"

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

}  // namespace

ReplayCount ReplayWithRenderer(const std::vector<ShownFrame>& frames) {
    platform::Renderer renderer(platform::RendererOptions{false, true, false});
    renderer.setTerminalSize(25, 80);
    renderer.invalidate();
    ReplayCount count;
    count.setup = renderer.enterSequence().size();
    std::string out;
    for (const ShownFrame& shown : frames) {
        out.clear();
        renderer.render(shown.frame, out);
        count.perFrame.push_back(out.size());
        count.bytes.push_back(out);
        count.cursorShapeBytes += ShapeBytes(out);
    }
    const platform::Frame& last = frames.back().frame;
    count.teardown = renderer.leaveSequence(last.cursorRow, last.cursorCol).size();
    return count;
}

}  // namespace bench
