#include "hosts/web/web_host.h"

#include <emscripten.h>

#include "terminal/modes.h"
#include "terminal/sequences.h"

// The page's side (page.js): it writes bytes to the terminal, hands over what was typed and
// learns that the program has ended.
EM_JS(void, PageWrite, (const char* bytes, int count),
      { Module.fakecmdPage.write(HEAPU8.slice(bytes, bytes + count)); });
EM_JS(int, PageTakeTyped, (char* buffer, int capacity),
      { return Module.fakecmdPage.takeTyped(HEAPU8.subarray(buffer, buffer + capacity)); });
EM_JS(void, PageEnded, (), { Module.fakecmdPage.ended(); });

namespace web {
namespace {

// How often a wait for a key looks for typed bytes; the page runs while the program sleeps.
constexpr unsigned kKeyPollMs = 10;
constexpr int kTypedChunk = 256;

platform::RendererOptions PageTerminalOptions() {
    platform::RendererOptions options;
    options.colours = platform::ColourTier::Direct24;  // xterm.js shows the VGA values exactly
    options.utf8 = true;
    return options;
}

void Send(std::string_view bytes) {
    if (!bytes.empty()) PageWrite(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

WebHost::WebHost()
    : renderer_(PageTerminalOptions()),
      keyboard_([] { return platform::KeyInput::Time(emscripten_get_now()); }) {
    renderer_.setTerminalSize(kRows, kCols);
    renderer_.invalidate();
    // The page's terminal has no keypad mode and no cursor colour to set.
    Send(platform::EnterSequence(platform::Capabilities{}));
}

void WebHost::show(platform::Frame& frame) {
    out_.clear();
    renderer_.render(frame, out_);
    Send(out_);
    frame.scrolls.clear();
    frame.bells = 0;
}

// Nothing is redirected in a page, so there is no standard output to write to.
void WebHost::writeOutput(std::string_view) {}

void WebHost::takeTypedBytes() {
    char buffer[kTypedChunk];
    while (int count = PageTakeTyped(buffer, kTypedChunk))
        keyboard_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
}

void WebHost::endEscapeWaitIfOver() {
    if (keyboard_.escapeWaitOver()) keyboard_.endEscapeWait();
}

// Sleeping hands control back to the page, which meanwhile draws and collects key presses.
std::optional<platform::Key> WebHost::readKey() {
    for (;;) {
        takeTypedBytes();
        endEscapeWaitIfOver();
        if (std::optional<platform::Key> key = keyboard_.take()) return key;
        emscripten_sleep(kKeyPollMs);
    }
}

bool WebHost::keyWaiting() {
    takeTypedBytes();
    endEscapeWaitIfOver();
    return !keyboard_.empty();
}

void WebHost::discardTypedAhead() {
    takeTypedBytes();
    keyboard_.clear();
}

// The program has ended: the last screen stays, the cursor goes, and the page stops taking keys.
void WebHost::restore(int, int) {
    std::string ending;
    ending += platform::seq::kSgrReset;
    ending += platform::seq::kCursorHide;
    Send(ending);
    PageEnded();
}

}  // namespace web
