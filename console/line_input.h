// Line input: the small line editor that reads one command line on the screen, and the taking
// of one value from the typed text.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/text.h"

namespace console {

// Reads a line with the editor, after writing `prompt`, and stores its one value in `target`.
// A line that does not hold exactly one value is answered with "Redo from start" and read again.
void InputLine(const Text& prompt, Text& target);

// The value of a typed line: leading blanks skipped, then either a quoted string or everything
// up to a comma with trailing blanks dropped. std::nullopt when the line does not hold exactly
// one value.
std::optional<Text> TakeValue(const Text& line);

// The state of one line being read.
class LineEditor {
  public:
    static constexpr std::size_t kMaxLength = 255;
    static constexpr std::size_t kMaxPending = 16;

    explicit LineEditor(Console& console);

    // Edits until Enter and returns the text. Does not return on a user break or at the end of
    // a redirected input.
    Text read();

  private:
    enum class Action : std::uint8_t {
        Enter,
        WordLeft,
        Break,
        EraseToEnd,
        WordRight,
        Nothing,
        Home,
        Finish,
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
    static Action Classify(const platform::Key& key);
    static bool LeavesInsertMode(Action action);

    std::optional<platform::Key> nextKey();
    void act(Action action);
    void commitPending();
    void enter(const std::vector<std::uint8_t>& chars);
    void replace(std::vector<std::uint8_t> text, std::size_t firstChanged, std::size_t index);
    void moveTo(std::size_t index);
    void finishLine();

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

}  // namespace console
