#include "hosts/posix/terminfo_entry.h"

#include <unistd.h>

#include <cstdint>
#include <new>
#include <string_view>

#include "terminal/colours.h"

// term.h defines a macro for every capability name (lines, columns, bell, ...): it comes last,
// and nothing of it leaves this file.
#include <term.h>

namespace hosts::posix {
namespace {

// The key strings the decoder takes from the entry, and the key each stands for. The shifted
// and other modified forms are left to the built-in tables, which read the modifier parameter.
struct KeyCapability {
    const char* name;
    pc::Key key;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kich1", pc::Key::named(pc::KeyName::Insert)},
    {"kdch1", pc::Key::named(pc::KeyName::Delete)},
    {"khome", pc::Key::named(pc::KeyName::Home)},
    {"kend", pc::Key::named(pc::KeyName::End)},
    {"kcuu1", pc::Key::named(pc::KeyName::Up)},
    {"kcud1", pc::Key::named(pc::KeyName::Down)},
    {"kcuf1", pc::Key::named(pc::KeyName::Right)},
    {"kcub1", pc::Key::named(pc::KeyName::Left)},
    {"kpp", pc::Key::named(pc::KeyName::PageUp)},
    {"knp", pc::Key::named(pc::KeyName::PageDown)},
    {"kcbt", pc::Key::named(pc::KeyName::ShiftTab)},
    {"kb2", pc::Key::named(pc::KeyName::Center)},
    {"kf1", pc::Key::function(1)},
    {"kf2", pc::Key::function(2)},
    {"kf3", pc::Key::function(3)},
    {"kf4", pc::Key::function(4)},
    {"kf5", pc::Key::function(5)},
    {"kf6", pc::Key::function(6)},
    {"kf7", pc::Key::function(7)},
    {"kf8", pc::Key::function(8)},
    {"kf9", pc::Key::function(9)},
    {"kf10", pc::Key::function(10)},
    {"kf11", pc::Key::function(11)},
    {"kf12", pc::Key::function(12)},
};

// setupterm does not check its allocations: short of memory it crashes instead of failing. It
// takes some 20 KB for the largest common entries; this much is claimed and given back just
// before, so that the allocator holds it ready for the library. Small enough to come from the
// heap, which keeps what is freed, rather than from a mapping of its own, which goes at once.
constexpr std::size_t kRoomForSetupterm = 64 * 1024;

// Throws bad_alloc where the room cannot be had: the start runs out of memory in order.
void MakeRoomForSetupterm() {
    // Through a volatile, so that the pair is not optimised away.
    void* volatile room = ::operator new(kRoomForSetupterm);
    ::operator delete(room);
}

// 24-bit colour as a colour count: 2^24.
constexpr int kDirectColours = 1 << 24;

// A string capability; empty where absent, cancelled or not a string.
std::string StringCapability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

bool FlagCapability(const char* name) {
    return tigetflag(name) > 0;
}

int NumberCapability(const char* name) {
    const int value = tigetnum(name);
    return value > 0 ? value : 0;
}

// initc for each of the 16 entries, to the VGA value of the PC colour of the same name (entry n
// is ANSI colour n); initc takes each channel from 0 to 1000. Empty where the entry has no initc.
std::string PaletteVga(const std::string& initc) {
    if (initc.empty()) return {};
    std::string bytes;
    for (int ansi = 0; ansi < 16; ++ansi) {
        const std::uint32_t rgb = pc::kVgaRgb[(ansi & 8) | terminal::kAnsiOfPc[ansi & 7]];
        // Rounded up, so that the terminal's own rounding down gives the value back.
        auto channel = [&](int shift) {
            return (static_cast<int>((rgb >> shift) & 0xFF) * 1000 + 254) / 255;
        };
        const char* set = tiparm(initc.c_str(), ansi, channel(16), channel(8), channel(0));
        if (set == nullptr) return {};
        bytes += set;
    }
    return bytes;
}

// The entry loaded by setupterm, read capability by capability.
terminal::TerminfoEntry ReadCurrentEntry() {
    terminal::TerminfoEntry entry;
    entry.backgroundErase = FlagCapability("bce");
    entry.addressesCursor = !StringCapability("cup").empty();
    entry.colours = NumberCapability("colors");
    entry.directColour = FlagCapability("RGB") || entry.colours >= kDirectColours;
    entry.cursorColour = !StringCapability("Cs").empty() && !StringCapability("Cr").empty();
    entry.cursorStyleReset = StringCapability("Se");
    entry.paletteChangeable = FlagCapability("ccc");
    entry.paletteVga = PaletteVga(StringCapability("initc"));
    entry.paletteReset = StringCapability("oc");
    entry.keypadTransmit = StringCapability("smkx");
    entry.keypadLocal = StringCapability("rmkx");
    for (const KeyCapability& capability : kKeyCapabilities) {
        std::string bytes = StringCapability(capability.name);
        if (!bytes.empty()) entry.keys.push_back({std::move(bytes), capability.key});
    }
    return entry;
}

}  // namespace

std::optional<terminal::TerminfoEntry> LoadTerminfoEntry(const std::string& name) {
    // With an error return, setupterm reports a missing entry there instead of printing and
    // exiting. The entry it loads is dropped again at once: the program keeps only the copy.
    TERMINAL* const previous = cur_term;
    int error = 0;
    MakeRoomForSetupterm();
    if (setupterm(name.c_str(), STDOUT_FILENO, &error) != 0) {  // 0 is OK in curses.h
        set_curterm(previous);
        return std::nullopt;
    }
    const terminal::TerminfoEntry entry = ReadCurrentEntry();
    del_curterm(set_curterm(previous));
    return entry;
}

}  // namespace hosts::posix
