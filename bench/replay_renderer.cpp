#include <string_view>

#include "bench/replay.h"
#include "terminal/render/renderer.h"
#include "terminal/sequences.h"

namespace bench {
namespace {

// What fakecmd sends before the first screen and after the last: the modes it sets and puts
// back (scroll region, autowrap, attributes, the cursor placed, shown and its shape reset).
std::size_t SetupBytes() {
    namespace seq = terminal::seq;
    return seq::kScrollRegionReset.size() + seq::kAutowrapOff.size() + seq::kSgrReset.size();
}
std::size_t TeardownBytes(const pc::Frame& last) {
    namespace seq = terminal::seq;
    const std::string cup =
        "\x1b[" + std::to_string(last.cursorRow) + ";" + std::to_string(last.cursorCol) + "H";
    return seq::kScrollRegionReset.size() + seq::kSgrReset.size() + seq::kAutowrapOn.size() +
           cup.size() + seq::kCursorShow.size() + seq::kCursorDefaultShape.size();
}

}  // namespace

ReplayCount ReplayWithRenderer(const std::vector<ShownFrame>& frames,
                               terminal::render::RendererOptions options) {
    terminal::render::Renderer renderer(options);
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
    }
    const pc::Frame& last = frames.back().frame;
    count.teardown = TeardownBytes(last);
    return count;
}

}  // namespace bench
