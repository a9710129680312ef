// Any stream of keys into InputLine, on a screen of any size, from any starting cell, with the
// standard input and output at the console or redirected: the cursor waits on a cell of the
// grid, no cell outside the grid is written (the sanitizers and the container checks see that),
// a delivered value has at most 255 characters, each line ends at column 1, and the only ways
// out are a break key and the end of the keys.
//
// Input: width, height, mode, prompt length, blank rows before it, then the keys. Mode bits 0-1
// choose the redirection, bit 2 whether keys count as typed ahead, bit 3 the key legend. At the
// console a key is two bytes, kind and code (a kind of 30 is a burst: code + 1 copies of the
// character in the next byte); from a redirected input each byte is the character it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/failure.h"
#include "console/line_input.h"
#include "console/program_end.h"
#include "console/text.h"
#include "console/text_screen.h"
#include "fuzz/check.h"
#include "tests/support/fake_host.h"

namespace {

using pc::Key;
using pc::KeyName;

constexpr std::size_t kMaxValue = console::kMaxLineLength;

// The tests' host, with what must hold at every show and every wait for a key.
class FuzzHost : public console::FakeHost {
  public:
    console::TextScreen* screen = nullptr;
    std::optional<Key> last;

    FuzzHost() { typedAhead = false; }

    void show(pc::Frame& frame) override {
        FUZZ_CHECK(frame.cursorRow >= 1 && frame.cursorRow <= frame.height);
        FUZZ_CHECK(frame.cursorCol >= 1 && frame.cursorCol <= frame.width);
        FakeHost::show(frame);
    }
    std::optional<Key> readKey() override {
        // The editor waits for each key with the cursor on the cell of its index.
        FUZZ_CHECK(screen->row() >= 1 && screen->row() <= screen->height());
        FUZZ_CHECK(screen->col() >= 1 && screen->col() <= screen->width() + 1);
        if (inputConsole || outputConsole) FUZZ_CHECK(screen->col() <= screen->width());
        if (keys.empty()) return std::nullopt;
        last = FakeHost::readKey();
        return last;
    }
    // A redirected input's bytes are all there at once.
    bool keyWaiting() override { return (typedAhead || !inputConsole) && !keys.empty(); }
};

std::uint8_t Take(std::string_view& in) {
    if (in.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(in[0]);
    in.remove_prefix(1);
    return b;
}

// Keys as the keyboard decodes them: every name, any modifiers, characters far more often.
void ReadConsoleKeys(std::string_view in, std::deque<Key>& keys) {
    while (!in.empty()) {
        const std::uint8_t kind = Take(in);
        const std::uint8_t code = Take(in);
        const auto mods = static_cast<std::uint8_t>(kind >> 5);
        const int name = kind & 31;
        if (name == 30) {
            const std::uint8_t ch = Take(in);
            for (int i = 0; i <= code; ++i) keys.push_back(Key::character(ch));
        } else if (name == static_cast<int>(KeyName::Function)) {
            keys.push_back(Key::function(code % 12 + 1, mods));
        } else if (name == 0 || name > static_cast<int>(KeyName::Enter)) {
            keys.push_back(Key::character(code, mods));
        } else {
            keys.push_back(Key::named(static_cast<KeyName>(name), mods));
        }
    }
}

bool IsBreakKey(const Key& key) {
    return key.name == KeyName::Break || (key.name == KeyName::Char && key.ch == 3);
}

// A value is taken from within its line.
void CheckTakeValue(std::string_view in) {
    const console::Text line(in.substr(0, kMaxValue));
    if (std::optional<console::Text> value = console::TakeValue(line)) {
        FUZZ_CHECK(value->size() <= line.size());
        FUZZ_CHECK(line.view().find(value->view()) != std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::uint8_t w = Take(in);
    const int width = w < 128 ? w : (w - 128) * 8;  // the screen clamps it to its limits
    const int height = Take(in) % 64;
    const std::uint8_t mode = Take(in);
    const std::uint8_t promptLength = Take(in);
    const int blankRows = Take(in) % 64;
    CheckTakeValue(in);

    console::TextScreen screen(width, height);
    FuzzHost host;
    host.screen = &screen;
    host.inputConsole = (mode & 1) == 0;
    host.outputConsole = (mode & 2) == 0;
    host.typedAhead = (mode & 4) != 0;
    console::NoFiles files;  // the editor opens none
    console::Console console{screen, host, files};
    console::InstallConsole(&console);

    if (host.inputConsole) {
        ReadConsoleKeys(in, host.keys);
    } else {
        for (char c : in) host.keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
    }

    screen.setColor(7, 1, 1);
    screen.clearScreen();
    if (mode & 8) screen.toggleKeyLegend();
    for (int i = 0; i < blankRows; ++i) console.print("", console::PrintEnd::NewLine);
    const console::Text prompt(std::string(promptLength, '>'));
    try {
        for (;;) {
            console.print(prompt.view(), console::PrintEnd::None);
            console::Text value;
            console::InputLine(console::Text(""), value);
            FUZZ_CHECK(value.size() <= kMaxValue);
            FUZZ_CHECK(!console::ErrorTrap::isSet());
            if (host.inputConsole || host.outputConsole) FUZZ_CHECK(screen.col() == 1);
        }
    } catch (const console::RunTimeFailure& failure) {
        FUZZ_CHECK(failure.number == 62 && host.keys.empty());
    } catch (const console::ProgramEnd& end) {
        FUZZ_CHECK(end.cause == console::EndCause::Break && host.last && IsBreakKey(*host.last));
    }
    console::InstallConsole(nullptr);
    return 0;
}
