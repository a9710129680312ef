/*
 * Drives a libvterm terminal and reads back what it would show. Bytes enter through feed, which
 * either passes them straight to the library or cuts them into pieces to imitate a terminal
 * without background colour erase. While parsing, libvterm calls the static callbacks, which find
 * their object through the user pointer and update its public cursor fields, bell count and
 * collected output. The readers then query libvterm afresh, so they reflect the bytes fed so far.
 * Positions count from 1 here and from 0 in libvterm.
 */
#include "tests/support/vterm_emulator.h"

#include <algorithm>
#include <string_view>

namespace support {
namespace {

// The end of the sequence or character that starts at `at`.
std::size_t SequenceEnd(const std::string& bytes, std::size_t at) {
    // A plain byte, or an ESC that ends the input, is a piece of its own. UTF-8 characters are
    // thus split too, harmlessly, since the pieces are written in order.
    if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) return at + 1;
    if (bytes[at + 1] != '[') return at + 2;
    // Parameters run up to the final byte, 0x40 to 0x7E: "\x1b[2Jx" from 0 stops at 'J', index 3,
    // and gives 4.
    std::size_t end = at + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    // Without a final byte the loop stops at the size, and the minimum keeps the result within the
    // string.
    return std::min(end + 1, bytes.size());
}

// A line feed and ESC M count because they scroll at the bottom and top margins, bringing in a
// blank row.
bool Erases(const std::string& piece) {
    if (piece == "\n" || piece == "\x1bM") return true;
    return piece.size() > 2 && piece[1] == '[' &&
           std::string_view("KJX@PSTLM").find(piece.back()) != std::string_view::npos;
}

}  // namespace

const VTermScreenCallbacks Emulator::kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = &Emulator::SetProp,
    .bell = &Emulator::Bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// The callbacks are registered before the reset, so the properties it sets reach SetProp. They
// hold this object's address.
Emulator::Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Emulator::OnOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() {
    // This frees the screen too, which belongs to the terminal.
    vterm_free(vt_);
}

void Emulator::feed(const std::string& bytes) {
    if (backgroundErase) {
        write(bytes);
        return;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = SequenceEnd(bytes, at);
        const std::string piece = bytes.substr(at, end - at);
        if (Erases(piece)) {
            // Read before the reset below overwrites it. With background 4, "\x1b[K" goes in as
            // "\x1b[49m\x1b[K\x1b[48;5;4m".
            const std::string background = penBackground();
            write("\x1b[49m" + piece + background);
        } else {
            write(piece);
        }
        at = end;
    }
}

void Emulator::resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
}

int Emulator::rows() const {
    return size().first;
}

int Emulator::cols() const {
    return size().second;
}

VTermScreenCell Emulator::cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
}

char Emulator::glyph(int row, int col) const {
    const VTermScreenCell shown = cell(row, col);
    // The cast suits ASCII; a larger code point loses its upper bits.
    return shown.chars[0] == 0 ? ' ' : static_cast<char>(shown.chars[0]);
}

std::string Emulator::text() const {
    std::string all;
    for (int row = 1; row <= rows(); ++row) {
        std::string line;
        for (int col = 1; col <= cols(); ++col) line += glyph(row, col);
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        all += line + "\n";
    }
    all.erase(all.find_last_not_of('\n') + 1);
    return all;
}

terminal::render::Pos Emulator::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
}

bool Emulator::penIsPlain() const {
    VTermState* state = vterm_obtain_state(vt_);
    VTermValue bold{}, fg{}, bg{};
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
    return !bold.boolean && VTERM_COLOR_IS_DEFAULT_FG(&fg.color) &&
           VTERM_COLOR_IS_DEFAULT_BG(&bg.color);
}

std::string Emulator::keyBytes(VTermKey key) {
    // Drops earlier output, such as replies to queries in the fed bytes, so that just this key's
    // bytes are returned.
    sent_.clear();
    vterm_keyboard_key(vt_, key, VTERM_MOD_NONE);
    return sent_;
}

void Emulator::write(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

// The SGR that sets the pen's background again.
std::string Emulator::penBackground() const {
    VTermValue value;
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &value);
    const VTermColor& c = value.color;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return "\x1b[49m";
    if (VTERM_COLOR_IS_INDEXED(&c)) return "\x1b[48;5;" + std::to_string(c.indexed.idx) + "m";
    return "\x1b[48;2;" + std::to_string(c.rgb.red) + ";" + std::to_string(c.rgb.green) + ";" +
           std::to_string(c.rgb.blue) + "m";
}

std::pair<int, int> Emulator::size() const {
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    return {rows, cols};
}

void Emulator::OnOutput(const char* bytes, size_t length, void* user) {
    static_cast<Emulator*>(user)->sent_.append(bytes, length);
}

int Emulator::SetProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink = value->boolean;
    return 1;
}

int Emulator::Bell(void* user) {
    ++static_cast<Emulator*>(user)->bells;
    return 1;
}

}  // namespace support
