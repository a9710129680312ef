#include "console/line_input.h"

#include <algorithm>
#include <array>

#include "console/messages.h"
#include "console/runtime.h"
#include "console/runtime_error.h"

namespace console {
namespace {

using platform::Key;
using platform::KeyName;

bool IsWordChar(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsLetterOrDigitRowKey(std::uint8_t c) {
    return IsWordChar(c) || c == '-' || c == '=';
}

}  // namespace

// What each character key does; every code not listed is entered into the text.
LineEditor::Action LineEditor::Classify(const Key& key) {
    using A = Action;
    if (key.name == KeyName::Char) {
        if (key.mods & platform::Alt) return IsLetterOrDigitRowKey(key.ch) ? A::Bell : A::Ignore;
        static constexpr std::array<A, 32> kControl = {
            A::Bell,      A::Enter,      A::WordLeft,     A::Break,     // 0 Ctrl+2, 1, 2, 3
            A::Enter,     A::EraseToEnd, A::WordRight,    A::Bell,      // 4, 5, 6, 7
            A::Backspace, A::Tab,        A::Nothing,      A::Home,      // 8, 9, 10, 11
            A::Bell,      A::Finish,     A::End,          A::Enter,     // 12, 13, 14, 15
            A::Enter,     A::Enter,      A::ToggleInsert, A::Enter,     // 16, 17, 18, 19
            A::Legend,    A::EraseAll,   A::Enter,        A::Enter,     // 20, 21, 22, 23
            A::Enter,     A::Enter,      A::Enter,        A::EraseAll,  // 24, 25, 26, 27 Esc
            A::Right,     A::Left,       A::Bell,         A::Bell};     // 28, 29, 30, 31
        if (key.ch < 32) return kControl[key.ch];
        return key.ch == 253 ? A::Ignore : A::Enter;
    }

    bool ctrl = key.mods & platform::Ctrl;
    bool alt = key.mods & platform::Alt;
    if (key.name == KeyName::Function) return key.mods ? A::Bell : A::Ignore;
    if (alt) return A::Ignore;
    struct Named {
        KeyName name;
        bool ctrl;
        A action;
    };
    static constexpr std::array<Named, 19> kNamed = {{
        {KeyName::Left, true, A::WordLeft},  {KeyName::Right, true, A::WordRight},
        {KeyName::End, true, A::EraseToEnd}, {KeyName::Home, true, A::Bell},
        {KeyName::PageUp, true, A::Bell},    {KeyName::PageDown, true, A::Bell},
        {KeyName::Enter, true, A::Nothing},  {KeyName::Left, false, A::Left},
        {KeyName::Right, false, A::Right},   {KeyName::Home, false, A::Home},
        {KeyName::End, false, A::End},       {KeyName::Insert, false, A::ToggleInsert},
        {KeyName::Delete, false, A::Delete}, {KeyName::Up, false, A::Bell},
        {KeyName::Down, false, A::Bell},     {KeyName::PageUp, false, A::Bell},
        {KeyName::PageDown, false, A::Bell}, {KeyName::ShiftTab, false, A::Bell},
        {KeyName::Break, false, A::Break},
    }};
    for (const Named& n : kNamed) {
        if (n.name == key.name && (n.ctrl == ctrl || key.name == KeyName::Break)) return n.action;
    }
    return A::Ignore;
}

// The moves, the break, the erasing keys and Enter end insert mode before they act.
bool LineEditor::LeavesInsertMode(Action action) {
    switch (action) {
        case Action::WordLeft:
        case Action::Break:
        case Action::EraseToEnd:
        case Action::WordRight:
        case Action::Nothing:
        case Action::Home:
        case Action::Finish:
        case Action::End:
        case Action::EraseAll:
        case Action::Right:
        case Action::Left:
            return true;
        default:
            return false;
    }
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
            RuntimeError(62);
        }
        Action action = Classify(*key);
        if (action == Action::Enter) {
            pending_.push_back(key->ch);
            bool groupEnds = pending_.size() == kMaxPending ||
                             (console_.host.inputIsConsole() && !console_.host.keyWaiting());
            if (groupEnds) commitPending();
            continue;
        }
        commitPending();
        if (LeavesInsertMode(action)) insert_ = false;
        if (action == Action::Finish) {
            finishLine();
            Text line;
            for (std::uint8_t c : text_) line.push(c);
            return line;
        }
        act(action);
    }
}

std::optional<platform::Key> LineEditor::nextKey() {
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

void LineEditor::act(Action action) {
    std::size_t length = text_.size();
    switch (action) {
        case Action::WordLeft: {
            std::size_t i = index_;
            while (i > 0 && !IsWordChar(text_[i - 1])) --i;
            while (i > 0 && IsWordChar(text_[i - 1])) --i;
            moveTo(i);
            break;
        }
        case Action::WordRight: {
            std::size_t i = index_;
            while (i < length && IsWordChar(text_[i])) ++i;
            while (i < length && !IsWordChar(text_[i])) ++i;
            moveTo(i);
            break;
        }
        case Action::Break:
            moveTo(length);
            console_.host.discardTypedAhead();
            UserBreak();
        case Action::EraseToEnd: {
            std::vector<std::uint8_t> kept(text_.begin(), text_.begin() + index_);
            replace(std::move(kept), index_, index_);
            break;
        }
        case Action::EraseAll:
            replace({}, 0, 0);
            break;
        case Action::Home:
            moveTo(0);
            break;
        case Action::End:
            moveTo(length);
            break;
        case Action::Left:
            moveTo(index_ > 0 ? index_ - 1 : 0);
            break;
        case Action::Right:
            if (index_ < length) {
                moveTo(index_ + 1);
            } else {
                enter({' '});
            }
            break;
        case Action::Backspace: {
            if (length == 0) break;
            std::size_t at = index_ > 0 ? index_ - 1 : 0;
            std::vector<std::uint8_t> rest = text_;
            rest.erase(rest.begin() + static_cast<long>(at));
            replace(std::move(rest), at, at);
            break;
        }
        case Action::Delete: {
            if (index_ >= length) break;
            std::vector<std::uint8_t> rest = text_;
            rest.erase(rest.begin() + static_cast<long>(index_));
            replace(std::move(rest), index_, index_);
            break;
        }
        case Action::Tab:
            enter(std::vector<std::uint8_t>(8 - index_ % 8, ' '));
            break;
        case Action::ToggleInsert:
            insert_ = !insert_;
            break;
        case Action::Legend:
            screen_.ToggleKeyLegend();
            break;
        case Action::Bell:
            screen_.PutChar(7, true);
            break;
        case Action::Nothing:
        case Action::Ignore:
        case Action::Enter:
        case Action::Finish:
            break;
    }
}

void LineEditor::commitPending() {
    if (pending_.empty()) return;
    std::vector<std::uint8_t> group;
    group.swap(pending_);
    enter(group);
}

// Puts characters in at the cursor, over the text in overwrite mode, between it in insert
// mode; a group that would make the text too long is refused whole, with one bell.
void LineEditor::enter(const std::vector<std::uint8_t>& chars) {
    std::size_t length = text_.size();
    std::size_t newLength =
        insert_ ? length + chars.size() : std::max(length, index_ + chars.size());
    if (newLength > kMaxLength) {
        screen_.PutChar(7, true);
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

// Takes the new text and redraws it from the first changed place, blanking the cells that the
// old text covered and the new one does not.
void LineEditor::replace(std::vector<std::uint8_t> text, std::size_t firstChanged,
                         std::size_t index) {
    std::size_t oldLength = text_.size();
    text_ = std::move(text);
    if (visible_) {
        for (std::size_t i = firstChanged; i < text_.size(); ++i) putAt(i, text_[i]);
        for (std::size_t i = std::max(text_.size(), firstChanged); i < oldLength; ++i)
            putAt(i, ' ');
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

// Writes one character of the text in its cell. The cell after the bottom right of the text
// window is reached by scrolling the window, which moves the start of the text up a row.
void LineEditor::putAt(std::size_t index, std::uint8_t code) {
    CellPos pos = cellOf(index);
    int bottom = screen_.height() - 1;
    if (pos.row > bottom) {
        screen_.setCursor(bottom, screen_.width() + 1);
        screen_.PutChar(code, true);
        --startRow_;
        return;
    }
    if (pos.row < 1) return;  // scrolled off the top of the window
    screen_.setCursor(pos.row, pos.col);
    screen_.PutChar(code, true);
}

void LineEditor::placeCursor() {
    CellPos pos = cellOf(index_);
    if (pos.row > screen_.height() - 1) {
        putAt(index_, index_ < text_.size() ? text_[index_] : ' ');
        pos = cellOf(index_);
    }
    screen_.setCursor(pos.row, pos.col);
}

// Enter: the cursor goes to the end of the text, so that what follows starts below all of it.
void LineEditor::finishLine() {
    moveTo(text_.size());
    screen_.hideCursor();
}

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

void WritePrompt(TextScreen& screen, const Text& prompt) {
    for (std::size_t i = 0; i < prompt.size(); ++i) screen.PutChar(prompt[i]);
}

// Ends the typed line: a new row on the screen, and the line itself on a redirected output.
void EndTypedLine(Console& console, const Text& line) {
    TextScreen& screen = console.screen;
    bool bothRedirected = !console.host.inputIsConsole() && !console.host.outputIsConsole();
    if (screen.redirected()) {
        for (std::size_t i = 0; i < line.size(); ++i) screen.PutChar(line[i]);
        screen.NextLine();
        if (!bothRedirected) screen.NextLine(true);
    } else {
        screen.NextLine();
    }
    if (!console.host.inputIsConsole()) console.present();
}

// Takes the value with the error trap set, so that a failure while taking it (no storage for the
// value) comes back here: its message is shown and the line is rejected.
std::optional<Text> TakeValueTrapped(TextScreen& screen, const Text& line) {
    std::optional<Text> value;
    std::optional<int> failed;
    SetErrorTrap(true);
    try {
        try {
            value = TakeValue(line);
        } catch (const std::bad_alloc&) {
            RuntimeError(14);
        }
    } catch (const TrappedFailure& failure) {
        failed = failure.number;
    }
    SetErrorTrap(false);
    if (failed) {
        screen.NextLine();
        screen.PrintString(Text(ErrorText(*failed)), PrintEnd::None);
    }
    return value;
}

}  // namespace

[[gnu::noinline]] void InputLine(const Text& prompt, Text& target) {
    NoteCallSite(__builtin_return_address(0));
    Console& console = TheConsole();
    TextScreen& screen = console.screen;
    for (;;) {
        WritePrompt(screen, prompt);
        Text line = LineEditor(console).read();
        EndTypedLine(console, line);
        if (std::optional<Text> value = TakeValueTrapped(screen, line)) {
            target = std::move(*value);
            return;
        }
        screen.NextLine();
        screen.PrintString(Text(kRedoFromStart), PrintEnd::None);
        screen.NextLine();
    }
}

}  // namespace console
