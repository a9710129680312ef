#include "console/line_input.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "console/console.h"
#include "console/failure.h"
#include "console/messages.h"
#include "console/program_end.h"
#include "terminal/control_codes.h"
#include "terminal/keys.h"

namespace console {
namespace {

using platform::Key;
using platform::KeyName;
using namespace platform::code;

// The Ctrl+letter codes the editor acts on that have no other name.
constexpr std::uint8_t kCtrlB = 2;
constexpr std::uint8_t kCtrlE = 5;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kCtrlN = 14;
constexpr std::uint8_t kCtrlR = 18;
constexpr std::uint8_t kCtrlT = 20;
constexpr std::uint8_t kCtrlU = 21;
constexpr std::uint8_t kIgnoredCharacter = 253;

constexpr std::size_t kMaxPending = 16;  // typed characters drawn as one group at most
constexpr std::size_t kTabWidth = 8;

bool IsWordChar(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsLetterOrDigitRowKey(std::uint8_t c) {
    return IsWordChar(c) || c == '-' || c == '=';
}

// What the editor does with a key.
enum class Action : std::uint8_t {
    Type,  // the character goes into the text
    WordLeft,
    Break,
    EraseToEnd,
    WordRight,
    EndInsertMode,  // nothing but what every move does first: insert mode goes off
    Home,
    EndLine,  // Enter
    End,
    EraseAll,
    Right,
    Left,
    Backspace,
    Tab,
    ToggleInsert,
    Legend,
    Delete,
    Bell,
    Ignore,
};

// The control bytes that act; every other code below 32 is typed and shown as its glyph.
struct ControlKey {
    std::uint8_t code;
    Action action;
};
constexpr ControlKey kControlKeys[] = {
    {kNul, Action::Bell},
    {kCtrlB, Action::WordLeft},
    {kCtrlC, Action::Break},
    {kCtrlE, Action::EraseToEnd},
    {kCtrlF, Action::WordRight},
    {kBell, Action::Bell},
    {kBackspace, Action::Backspace},
    {kTab, Action::Tab},
    {kLineFeed, Action::EndInsertMode},
    {kHome, Action::Home},
    {kFormFeed, Action::Bell},
    {kCarriageReturn, Action::EndLine},
    {kCtrlN, Action::End},
    {kCtrlR, Action::ToggleInsert},
    {kCtrlT, Action::Legend},
    {kCtrlU, Action::EraseAll},
    {kEscape, Action::EraseAll},
    {kCursorRight, Action::Right},
    {kCursorLeft, Action::Left},
    {kCursorUp, Action::Bell},
    {kCursorDown, Action::Bell},
};

// The keys without a character, alone or with Ctrl.
struct NamedKey {
    KeyName name;
    bool ctrl;
    Action action;
};
constexpr NamedKey kNamedKeys[] = {
    {KeyName::Left, true, Action::WordLeft},
    {KeyName::Right, true, Action::WordRight},
    {KeyName::End, true, Action::EraseToEnd},
    {KeyName::Home, true, Action::Bell},
    {KeyName::PageUp, true, Action::Bell},
    {KeyName::PageDown, true, Action::Bell},
    {KeyName::Enter, true, Action::EndInsertMode},
    {KeyName::Left, false, Action::Left},
    {KeyName::Right, false, Action::Right},
    {KeyName::Home, false, Action::Home},
    {KeyName::End, false, Action::End},
    {KeyName::Insert, false, Action::ToggleInsert},
    {KeyName::Delete, false, Action::Delete},
    {KeyName::Up, false, Action::Bell},
    {KeyName::Down, false, Action::Bell},
    {KeyName::PageUp, false, Action::Bell},
    {KeyName::PageDown, false, Action::Bell},
    {KeyName::ShiftTab, false, Action::Bell},
    {KeyName::Break, false, Action::Break},
};

// Character 253 is ignored however it arrives, as a byte or as its glyph. Any other character
// that arrived as its glyph is typed whatever its code; with Alt, the keys of the letter and
// digit rows sound the bell and the others do nothing.
Action CharacterAction(const Key& key) {
    if (key.ch == kIgnoredCharacter) return Action::Ignore;
    if (key.glyph) return Action::Type;
    if (key.mods & platform::Alt)
        return IsLetterOrDigitRowKey(key.ch) ? Action::Bell : Action::Ignore;
    for (const ControlKey& control : kControlKeys)
        if (control.code == key.ch) return control.action;
    return Action::Type;
}

// The function keys sound the bell with a modifier only; Alt with any other key does nothing,
// and Ctrl+Break is the break however it comes.
Action NamedAction(const Key& key) {
    if (key.name == KeyName::Function) return key.mods ? Action::Bell : Action::Ignore;
    if (key.mods & platform::Alt) return Action::Ignore;
    bool ctrl = key.mods & platform::Ctrl;
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == key.name && (named.ctrl == ctrl || key.name == KeyName::Break))
            return named.action;
    }
    return Action::Ignore;
}

Action ActionOf(const Key& key) {
    return key.name == KeyName::Char ? CharacterAction(key) : NamedAction(key);
}

// The state of one line being read.
class LineEditor {
  public:
    explicit LineEditor(Console& console);

    // Edits until Enter and returns the text. Does not return on a user break or at the end of
    // a redirected input.
    Text read();

  private:
    struct ActionRow {
        Action action;
        bool leavesInsertMode;
        void (LineEditor::*handler)();
    };
    static const ActionRow kActions[];

    static const ActionRow& rowOf(Action action);

    std::optional<Key> nextKey();
    void typeCharacter(std::uint8_t code);
    void commitPending();

    // The handlers of the action table.
    void wordLeft();
    void wordRight();
    void userBreak();
    void eraseToEnd();
    void eraseAll();
    void home() { moveTo(0); }
    void end() { moveTo(text_.size()); }
    void left() { moveTo(index_ > 0 ? index_ - 1 : 0); }
    void right();
    void backspace();
    void deleteUnder();
    void tab();
    void toggleInsert() { insert_ = !insert_; }
    void toggleLegend() { screen_.toggleKeyLegend(); }
    void bell() { screen_.putChar(kBell); }
    void ignore() {}
    void finishLine();

    void enter(const std::vector<std::uint8_t>& chars);
    void removeAt(std::size_t at);
    void replace(std::vector<std::uint8_t> text, std::size_t firstChanged, std::size_t index);
    void moveTo(std::size_t index);

    // Where character `index` of the text is shown.
    struct CellPos {
        int row;
        int col;
    };
    CellPos cellOf(std::size_t index) const;
    void putAt(std::size_t index, std::uint8_t code);
    void placeCursor();

    Console& console_;
    TextScreen& screen_;
    bool visible_;  // false when the screen is not touched (input and output redirected)
    std::vector<std::uint8_t> text_;
    std::size_t index_ = 0;
    bool insert_ = false;
    int startRow_;
    int startCol_;
    std::vector<std::uint8_t> pending_;
};

// What each action does, and whether it ends insert mode before it acts: the moves, the break,
// the erasing keys and Enter do. Typing goes through the group of pending characters instead.
const LineEditor::ActionRow LineEditor::kActions[] = {
    {Action::Type, false, &LineEditor::ignore},
    {Action::WordLeft, true, &LineEditor::wordLeft},
    {Action::Break, true, &LineEditor::userBreak},
    {Action::EraseToEnd, true, &LineEditor::eraseToEnd},
    {Action::WordRight, true, &LineEditor::wordRight},
    {Action::EndInsertMode, true, &LineEditor::ignore},
    {Action::Home, true, &LineEditor::home},
    {Action::EndLine, true, &LineEditor::finishLine},
    {Action::End, true, &LineEditor::end},
    {Action::EraseAll, true, &LineEditor::eraseAll},
    {Action::Right, true, &LineEditor::right},
    {Action::Left, true, &LineEditor::left},
    {Action::Backspace, false, &LineEditor::backspace},
    {Action::Tab, false, &LineEditor::tab},
    {Action::ToggleInsert, false, &LineEditor::toggleInsert},
    {Action::Legend, false, &LineEditor::toggleLegend},
    {Action::Delete, false, &LineEditor::deleteUnder},
    {Action::Bell, false, &LineEditor::bell},
    {Action::Ignore, false, &LineEditor::ignore},
};

const LineEditor::ActionRow& LineEditor::rowOf(Action action) {
    for (const ActionRow& row : kActions)
        if (row.action == action) return row;
    return kActions[0];
}

LineEditor::LineEditor(Console& console)
    : console_(console),
      screen_(console.screen),
      visible_(console.host.inputIsConsole() || console.host.outputIsConsole()),
      startRow_(console.screen.row()),
      startCol_(console.screen.col()) {}

Text LineEditor::read() {
    if (visible_) placeCursor();  // a prompt that ended in the last column moves on a row
    for (;;) {
        std::optional<Key> key = nextKey();
        if (!key) {
            commitPending();
            moveTo(text_.size());
            RuntimeError(kInputPastEndOfFile);
        }
        Action action = ActionOf(*key);
        if (action == Action::Type) {
            typeCharacter(key->ch);
            continue;
        }
        commitPending();
        const ActionRow& row = rowOf(action);
        if (row.leavesInsertMode) insert_ = false;
        (this->*row.handler)();
        if (action == Action::EndLine) {
            Text line;
            for (std::uint8_t c : text_) line.push(c);
            return line;
        }
    }
}

std::optional<Key> LineEditor::nextKey() {
    Host& host = console_.host;
    if (host.inputIsConsole() && !host.keyWaiting()) {
        screen_.showCursor(insert_ ? platform::CursorShape::HalfBlock
                                   : platform::CursorShape::Underline);
        console_.present();
    }
    std::optional<Key> key = host.readKey();
    screen_.hideCursor();
    return key;
}

// A typed character joins the group of pending ones, which goes into the text when no further
// key waits at the keyboard or the group is full.
void LineEditor::typeCharacter(std::uint8_t code) {
    pending_.push_back(code);
    bool groupEnds = pending_.size() == kMaxPending ||
                     (console_.host.inputIsConsole() && !console_.host.keyWaiting());
    if (groupEnds) commitPending();
}

void LineEditor::commitPending() {
    if (pending_.empty()) return;
    std::vector<std::uint8_t> group;
    group.swap(pending_);
    enter(group);
}

void LineEditor::wordLeft() {
    std::size_t i = index_;
    while (i > 0 && !IsWordChar(text_[i - 1])) --i;
    while (i > 0 && IsWordChar(text_[i - 1])) --i;
    moveTo(i);
}

void LineEditor::wordRight() {
    std::size_t i = index_;
    while (i < text_.size() && IsWordChar(text_[i])) ++i;
    while (i < text_.size() && !IsWordChar(text_[i])) ++i;
    moveTo(i);
}

void LineEditor::userBreak() {
    moveTo(text_.size());
    console_.host.discardTypedAhead();
    UserBreak();
}

void LineEditor::eraseToEnd() {
    std::vector<std::uint8_t> kept(text_.begin(), text_.begin() + static_cast<long>(index_));
    replace(std::move(kept), index_, index_);
}

void LineEditor::eraseAll() {
    replace({}, 0, 0);
}

// At the end of the text a blank is entered instead, as if typed.
void LineEditor::right() {
    if (index_ < text_.size()) {
        moveTo(index_ + 1);
    } else {
        enter({kBlank});
    }
}

// At index 0 the character under the cursor goes instead.
void LineEditor::backspace() {
    if (!text_.empty()) removeAt(index_ > 0 ? index_ - 1 : 0);
}

void LineEditor::deleteUnder() {
    if (index_ < text_.size()) removeAt(index_);
}

void LineEditor::tab() {
    enter(std::vector<std::uint8_t>(kTabWidth - index_ % kTabWidth, kBlank));
}

// Enter: the cursor goes to the end of the text, so that what follows starts below all of it.
void LineEditor::finishLine() {
    moveTo(text_.size());
    screen_.hideCursor();
}

// Puts characters in at the cursor, over the text in overwrite mode, between it in insert
// mode; a group that would make the text too long is refused whole, with one bell.
void LineEditor::enter(const std::vector<std::uint8_t>& chars) {
    std::size_t length = text_.size();
    std::size_t newLength =
        insert_ ? length + chars.size() : std::max(length, index_ + chars.size());
    if (newLength > kMaxLineLength) {
        bell();
        return;
    }
    std::vector<std::uint8_t> changed = text_;
    if (insert_) {
        changed.insert(changed.begin() + static_cast<long>(index_), chars.begin(), chars.end());
    } else {
        changed.resize(newLength);
        std::copy(chars.begin(), chars.end(), changed.begin() + static_cast<long>(index_));
    }
    replace(std::move(changed), index_, index_ + chars.size());
}

void LineEditor::removeAt(std::size_t at) {
    std::vector<std::uint8_t> rest = text_;
    rest.erase(rest.begin() + static_cast<long>(at));
    replace(std::move(rest), at, at);
}

// Takes the new text and redraws it from the first changed place, blanking the cells that the
// old text covered and the new one does not.
void LineEditor::replace(std::vector<std::uint8_t> text, std::size_t firstChanged,
                         std::size_t index) {
    std::size_t oldLength = text_.size();
    text_ = std::move(text);
    if (visible_) {
        for (std::size_t i = firstChanged; i < text_.size(); ++i) putAt(i, text_[i]);
        for (std::size_t i = std::max(text_.size(), firstChanged); i < oldLength; ++i)
            putAt(i, kBlank);
    }
    moveTo(index);
}

void LineEditor::moveTo(std::size_t index) {
    index_ = std::min(index, text_.size());
    if (visible_) placeCursor();
}

LineEditor::CellPos LineEditor::cellOf(std::size_t index) const {
    int width = screen_.width();
    int offset = startCol_ - 1 + static_cast<int>(index);
    return {startRow_ + offset / width, offset % width + 1};
}

// Writes one character of the text in its cell, as its glyph whatever its code. The cell after
// the bottom right of the text window is reached by scrolling the window, which moves the start
// of the text up a row.
void LineEditor::putAt(std::size_t index, std::uint8_t code) {
    CellPos pos = cellOf(index);
    int bottom = screen_.height() - 1;
    if (pos.row > bottom) {
        screen_.setCursor(bottom, screen_.width() + 1);
        screen_.putGlyph(code);
        --startRow_;
        return;
    }
    if (pos.row < 1) return;  // scrolled off the top of the window
    screen_.setCursor(pos.row, pos.col);
    screen_.putGlyph(code);
}

void LineEditor::placeCursor() {
    CellPos pos = cellOf(index_);
    if (pos.row > screen_.height() - 1) {
        putAt(index_, index_ < text_.size() ? text_[index_] : kBlank);
        pos = cellOf(index_);
    }
    screen_.setCursor(pos.row, pos.col);
}

}  // namespace

// --- Taking the value -------------------------------------------------------------------

std::optional<Text> TakeValue(const Text& line) {
    std::size_t i = 0;
    std::size_t n = line.size();
    auto skipBlanks = [&] {
        while (i < n && line[i] == ' ') ++i;
    };
    skipBlanks();
    Text value;
    if (i < n && line[i] == '"') {
        for (++i; i < n && line[i] != '"'; ++i) value.push(line[i]);
        if (i < n) ++i;  // the closing quote
        skipBlanks();
    } else {
        std::size_t start = i;
        while (i < n && line[i] != ',') ++i;
        std::size_t end = i;
        while (end > start && line[end - 1] == ' ') --end;
        for (std::size_t k = start; k < end; ++k) value.push(line[k]);
    }
    if (i != n) return std::nullopt;
    return value;
}

// --- InputLine --------------------------------------------------------------------------

namespace {

// A long prompt simply wraps: no fit rule, unlike printing.
void WritePrompt(Console& console, const Text& prompt) {
    for (std::size_t i = 0; i < prompt.size(); ++i) console.putChar(prompt[i]);
}

// Ends the typed line: a new row on the screen, and the line itself on a redirected output.
void EndTypedLine(Console& console, const Text& line) {
    bool bothRedirected = !console.host.inputIsConsole() && !console.host.outputIsConsole();
    if (console.redirected()) {
        for (std::size_t i = 0; i < line.size(); ++i) console.output.putChar(line[i]);
        console.output.lineEnd();
        if (!bothRedirected) console.screen.nextLine();
    } else {
        console.screen.nextLine();
    }
    if (!console.host.inputIsConsole()) console.present();
}

// Takes the value with the error trap set, so that a failure while taking it (no storage for the
// value) comes back here: its message is shown and the line is rejected.
std::optional<Text> TakeValueTrapped(Console& console, const Text& line) {
    try {
        ErrorTrap trap;
        try {
            return TakeValue(line);
        } catch (const std::bad_alloc&) {
            RuntimeError(kOutOfStringSpace);
        }
    } catch (const TrappedFailure& failure) {
        console.nextLine();
        console.print(ErrorText(failure.number), PrintEnd::None);
    }
    return std::nullopt;
}

}  // namespace

[[gnu::noinline]] void InputLine(const Text& prompt, Text& target) {
    NoteCallSite(__builtin_return_address(0));
    Console& console = TheConsole();
    for (;;) {
        WritePrompt(console, prompt);
        Text line = LineEditor(console).read();
        EndTypedLine(console, line);
        if (std::optional<Text> value = TakeValueTrapped(console, line)) {
            target = std::move(*value);
            return;
        }
        console.nextLine();
        console.print(kRedoFromStart, PrintEnd::None);
        console.nextLine();
    }
}

}  // namespace console
