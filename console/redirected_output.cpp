#include "console/redirected_output.h"

#include "pc/control_codes.h"

namespace console {
namespace {
constexpr int kTabWidth = 8;
}

void RedirectedOutput::print(std::string_view text, PrintEnd end, int width) {
    if (StartsNewRow(text.size(), column_, width)) lineEnd();
    for (char c : text) putChar(static_cast<std::uint8_t>(c));
    if (end == PrintEnd::NewLine) lineEnd();
}

// The column becomes 1 after a line end and after codes 11 and 12, goes to the next tab stop of
// eight after a tab, and grows by one after every other byte.
void RedirectedOutput::putChar(std::uint8_t code) {
    using namespace pc::code;
    switch (code) {
        case kNul:
            return;
        case kLineFeed:
        case kCarriageReturn:
            lineEnd();
            return;
        case kTab:
            column_ += kTabWidth - (column_ - 1) % kTabWidth;
            break;
        case kHome:
        case kFormFeed:
            column_ = 1;
            break;
        default:
            ++column_;
            break;
    }
    bytes_ += static_cast<char>(code);
}

void RedirectedOutput::lineEnd() {
    bytes_ += "\r\n";
    column_ = 1;
}

std::string RedirectedOutput::take() {
    std::string out;
    out.swap(bytes_);
    return out;
}

}  // namespace console
