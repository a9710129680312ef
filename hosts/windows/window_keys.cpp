#include "hosts/windows/window_keys.h"

#include <windows.h>

#include "hosts/windows/key_events.h"

namespace hosts::windows {
namespace {

// AltGr is reported as Right Alt with Left Ctrl.
bool IsAltGr(std::uint32_t state) {
    return (state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED);
}

bool AltHeld(std::uint32_t state) {
    return state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
}

}  // namespace

std::optional<pc::Key> KeyOfKeyDown(std::uint16_t virtualKey, std::uint16_t scanCode,
                                    std::uint32_t controlState) {
    std::optional<pc::Key> key = PcKeyOf({true, virtualKey, scanCode, 0, controlState});
    if (!key || key->name == pc::KeyName::Char) return std::nullopt;
    // AltGr+C may type a character of the layout's; only the Ctrl and Alt keys themselves make
    // it the break.
    if (key->name == pc::KeyName::Break && virtualKey == 'C' && IsAltGr(controlState))
        return std::nullopt;
    return key;
}

std::optional<pc::Key> KeyOfCharacter(char16_t character, std::uint32_t controlState) {
    return PcKeyOf({true, 0, 0, character, controlState});
}

bool SwitchesTheWindow(std::uint16_t virtualKey, std::uint32_t controlState) {
    return virtualKey == VK_RETURN && AltHeld(controlState) && !IsAltGr(controlState);
}

}  // namespace hosts::windows
