// The text of a line being edited, the place of the cursor in it and the insert mode: the edits
// alone, with nothing drawn. Each edit says what it changed, so that a view can draw just that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace console {

// What an edit did.
struct LineChange {
    enum class Kind : std::uint8_t {
        Nothing,  // nothing at all
        Moved,    // the cursor moved, or stayed, and the text is as it was
        Changed,  // the text from `firstChanged` on is new; it was `oldLength` long before
        Refused,  // the text would have grown too long: nothing changed
    };
    Kind kind = Kind::Nothing;
    std::size_t firstChanged = 0;
    std::size_t oldLength = 0;
};

class LineBuffer {
  public:
    explicit LineBuffer(std::size_t maxLength) : maxLength_(maxLength) {}

    const std::vector<std::uint8_t>& text() const { return text_; }
    std::size_t index() const { return index_; }
    bool insertMode() const { return insert_; }
    void setInsertMode(bool on) { insert_ = on; }

    LineChange moveTo(std::size_t index);
    LineChange home() { return moveTo(0); }
    LineChange end() { return moveTo(text_.size()); }
    LineChange left() { return moveTo(index_ > 0 ? index_ - 1 : 0); }
    // At the end of the text a blank is entered instead, as if typed.
    LineChange right();
    LineChange wordLeft();
    LineChange wordRight();
    // At index 0 the character under the cursor goes instead.
    LineChange backspace();
    LineChange deleteUnder();
    // Blanks up to the next tab stop.
    LineChange tab();
    LineChange eraseToEnd();
    LineChange eraseAll();
    // Puts characters in at the cursor, over the text in overwrite mode, between it in insert
    // mode; a group that would make the text too long is refused whole.
    LineChange enter(const std::vector<std::uint8_t>& chars);

  private:
    LineChange removeAt(std::size_t at);
    LineChange replace(std::vector<std::uint8_t> text, std::size_t firstChanged, std::size_t index);

    std::size_t maxLength_;
    std::vector<std::uint8_t> text_;
    std::size_t index_ = 0;
    bool insert_ = false;
};

}  // namespace console
