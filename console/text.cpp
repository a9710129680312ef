/*
 * Builds each result byte by byte in a new Text and leaves the source as it was; only
 * ReleaseString changes its argument.
 */
#include "console/text.h"

#include "console/failure.h"
#include "console/messages.h"

namespace console {

Text LeftPart(const Text& text, int count, CallSite site) {
    NoteCallSite(Service::LeftPart, site);
    // Has to come before the loop, where -1 cast to size_t would be a huge count and return the
    // whole text.
    if (count < 0) RuntimeError(kIllegalFunctionCall);
    Text part;
    for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(count); ++i)
        part.push(text[i]);
    return part;
}

Text UpperCase(const Text& text, CallSite site) {
    NoteCallSite(Service::UpperCase, site);
    Text folded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t c = text[i];
        folded.push(c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c);
    }
    return folded;
}

bool StringEquals(const Text& a, const Text& b) {
    return a == b;
}

void ReleaseString(Text& variable) {
    variable.clear();
}

}  // namespace console
