#include "console/line_input.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "console/console.h"
#include "console/failure.h"
#include "console/line_buffer.h"
#include "console/line_view.h"
#include "console/messages.h"
#include "console/program_end.h"
#include "pc/control_codes.h"
#include "pc/keys.h"

namespace console {
namespace {

using pc::Key;
using pc::KeyName;
using namespace pc::code;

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

bool IsLetterOrDigitRowKey(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '=';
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
    if (key.mods & pc::Alt) return IsLetterOrDigitRowKey(key.ch) ? Action::Bell : Action::Ignore;
    for (const ControlKey& control : kControlKeys)
        if (control.code == key.ch) return control.action;
    return Action::Type;
}

// The function keys sound the bell with a modifier only; Alt with any other key does nothing,
// and Ctrl+Break is the break however it comes.
Action NamedAction(const Key& key) {
    if (key.name == KeyName::Function) return key.mods ? Action::Bell : Action::Ignore;
    if (key.mods & pc::Alt) return Action::Ignore;
    bool ctrl = key.mods & pc::Ctrl;
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == key.name && (named.ctrl == ctrl || key.name == KeyName::Break))
            return named.action;
    }
    return Action::Ignore;
}

Action ActionOf(const Key& key) {
    return key.name == KeyName::Char ? CharacterAction(key) : NamedAction(key);
}

// Whether an action ends insert mode before it acts: the moves, the break, the erasing keys
// and Enter do. Typing goes through the group of pending characters instead.
bool LeavesInsertMode(Action action) {
    switch (action) {
        case Action::WordLeft:
        case Action::Break:
        case Action::EraseToEnd:
        case Action::WordRight:
        case Action::EndInsertMode:
        case Action::Home:
        case Action::EndLine:
        case Action::End:
        case Action::EraseAll:
        case Action::Right:
        case Action::Left:
            return true;
        case Action::Type:
        case Action::Backspace:
        case Action::Tab:
        case Action::ToggleInsert:
        case Action::Legend:
        case Action::Delete:
        case Action::Bell:
        case Action::Ignore:
            return false;
    }
    return false;
}

// One line being read: the keys, the group of typed characters not yet entered, and what each
// action does to the line and its view.
class LineEditor {
  public:
    explicit LineEditor(Console& console);

    // Edits until Enter and returns the text. Does not return on a user break or at the end of
    // a redirected input.
    Text read();

  private:
    std::optional<Key> nextKey();
    void typeCharacter(std::uint8_t code);
    void commitPending();
    void perform(Action action);
    void show(const LineChange& change);
    void userBreak();
    void finishLine();
    void bell() { screen_.putChar(kBell); }

    Console& console_;
    TextScreen& screen_;
    LineBuffer line_{kMaxLineLength};
    // Not drawn when the screen is not touched (input and output redirected).
    LineView view_;
    std::vector<std::uint8_t> pending_;
};

LineEditor::LineEditor(Console& console)
    : console_(console),
      screen_(console.screen),
      view_(console.screen, console.host.inputIsConsole() || console.host.outputIsConsole()) {}

Text LineEditor::read() {
    view_.placeCursor(line_);  // a prompt that ended in the last column moves on a row
    for (;;) {
        std::optional<Key> key = nextKey();
        if (!key) {
            commitPending();
            show(line_.end());
            RuntimeError(kInputPastEndOfFile);
        }
        Action action = ActionOf(*key);
        if (action == Action::Type) {
            typeCharacter(key->ch);
            continue;
        }
        commitPending();
        if (LeavesInsertMode(action)) line_.setInsertMode(false);
        perform(action);
        if (action == Action::EndLine) {
            Text line;
            for (std::uint8_t c : line_.text()) line.push(c);
            return line;
        }
    }
}

void LineEditor::perform(Action action) {
    switch (action) {
        case Action::Type:  // typed characters go through the pending group
        case Action::EndInsertMode:
        case Action::Ignore:
            return;
        case Action::WordLeft:
            return show(line_.wordLeft());
        case Action::Break:
            return userBreak();
        case Action::EraseToEnd:
            return show(line_.eraseToEnd());
        case Action::WordRight:
            return show(line_.wordRight());
        case Action::Home:
            return show(line_.home());
        case Action::EndLine:
            return finishLine();
        case Action::End:
            return show(line_.end());
        case Action::EraseAll:
            return show(line_.eraseAll());
        case Action::Right:
            return show(line_.right());
        case Action::Left:
            return show(line_.left());
        case Action::Backspace:
            return show(line_.backspace());
        case Action::Tab:
            return show(line_.tab());
        case Action::ToggleInsert:
            return line_.setInsertMode(!line_.insertMode());
        case Action::Legend:
            return screen_.toggleKeyLegend();
        case Action::Delete:
            return show(line_.deleteUnder());
        case Action::Bell:
            return bell();
    }
}

// A refused edit sounds the bell, once.
void LineEditor::show(const LineChange& change) {
    if (change.kind == LineChange::Kind::Refused) bell();
    view_.show(line_, change);
}

std::optional<Key> LineEditor::nextKey() {
    Host& host = console_.host;
    if (host.inputIsConsole() && !host.keyWaiting()) {
        screen_.showCursor(line_.insertMode() ? pc::CursorShape::HalfBlock
                                              : pc::CursorShape::Underline);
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
    const LineChange change = line_.enter(group);
    if (change.kind == LineChange::Kind::Refused) console_.host.typingRefused(group.size());
    show(change);
}

void LineEditor::userBreak() {
    show(line_.end());
    console_.host.discardTypedAhead();
    UserBreak();
}

// Enter: the cursor goes to the end of the text, so that what follows starts below all of it.
void LineEditor::finishLine() {
    show(line_.end());
    screen_.hideCursor();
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

void InputLine(const Text& prompt, Text& target, CallSite site) {
    NoteCallSite(Service::InputLine, site);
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
