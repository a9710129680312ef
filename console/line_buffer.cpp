/*
 * Every text edit builds a complete new text and hands it to replace, which stores it and reports
 * what changed, while plain moves go through moveTo, which stops the cursor at the end of the
 * text. Typing, tabs and a right move at the end share enter, so the length limit is checked there
 * alone. Erasing needs no check, as it never lengthens the text.
 */
#include "console/line_buffer.h"

#include <algorithm>
#include <utility>

#include "pc/control_codes.h"

namespace console {
namespace {

constexpr std::size_t kTabWidth = 8;

bool IsWordChar(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

LineChange LineBuffer::moveTo(std::size_t index) {
    index_ = std::min(index, text_.size());
    return {LineChange::Kind::Moved};
}

LineChange LineBuffer::right() {
    if (index_ < text_.size()) return moveTo(index_ + 1);
    return enter({pc::code::kBlank});
}

// Separators go first, then the word before them: in "ab, cd" index 4 leads to 2, then to 0.
LineChange LineBuffer::wordLeft() {
    std::size_t i = index_;
    while (i > 0 && !IsWordChar(text_[i - 1])) --i;
    while (i > 0 && IsWordChar(text_[i - 1])) --i;
    return moveTo(i);
}

LineChange LineBuffer::wordRight() {
    std::size_t i = index_;
    while (i < text_.size() && IsWordChar(text_[i])) ++i;
    while (i < text_.size() && !IsWordChar(text_[i])) ++i;
    return moveTo(i);
}

LineChange LineBuffer::backspace() {
    if (text_.empty()) return {};
    return removeAt(index_ > 0 ? index_ - 1 : 0);
}

LineChange LineBuffer::deleteUnder() {
    if (index_ >= text_.size()) return {};
    return removeAt(index_);
}

LineChange LineBuffer::tab() {
    // Index 3 gives five blanks, index 8 a full eight; in overwrite mode they replace the text
    // there.
    return enter(std::vector<std::uint8_t>(kTabWidth - index_ % kTabWidth, pc::code::kBlank));
}

LineChange LineBuffer::eraseToEnd() {
    std::vector<std::uint8_t> kept(text_.begin(), text_.begin() + static_cast<long>(index_));
    return replace(std::move(kept), index_, index_);
}

LineChange LineBuffer::eraseAll() {
    return replace({}, 0, 0);
}

LineChange LineBuffer::enter(const std::vector<std::uint8_t>& chars) {
    const std::size_t length = text_.size();
    // Overwriting lengthens the text only past its end: with length 10, four characters at index 8
    // give 12, at index 2 still 10.
    const std::size_t newLength =
        insert_ ? length + chars.size() : std::max(length, index_ + chars.size());
    if (newLength > maxLength_) return {LineChange::Kind::Refused};
    std::vector<std::uint8_t> changed = text_;
    if (insert_) {
        changed.insert(changed.begin() + static_cast<long>(index_), chars.begin(), chars.end());
    } else {
        changed.resize(newLength);
        std::copy(chars.begin(), chars.end(), changed.begin() + static_cast<long>(index_));
    }
    return replace(std::move(changed), index_, index_ + chars.size());
}

LineChange LineBuffer::removeAt(std::size_t at) {
    std::vector<std::uint8_t> rest = text_;
    rest.erase(rest.begin() + static_cast<long>(at));
    return replace(std::move(rest), at, at);
}

LineChange LineBuffer::replace(std::vector<std::uint8_t> text, std::size_t firstChanged,
                               std::size_t index) {
    // Taken before the new text moves in, because the view needs it to blank the cells a shorter
    // text leaves.
    const std::size_t oldLength = text_.size();
    text_ = std::move(text);
    index_ = std::min(index, text_.size());
    return {LineChange::Kind::Changed, firstChanged, oldLength};
}

}  // namespace console
