#include "terminal/input/key_decoder.h"

#include <utility>

#include "terminal/input/key_tables.h"
#include "terminal/input/scanner.h"

namespace terminal::input {

using decoding::Context;
using decoding::Decode;
using decoding::IsUsableKeyString;
using decoding::kTimeoutKeys;
using decoding::SkipEnd;
using decoding::SkipEndOf;
using decoding::Step;
using decoding::TimeoutKey;

// What is skipped after a step: the rest of an over-long sequence, a control string, nothing.
KeyDecoder::Skip KeyDecoder::skipAfter(int stepKind) {
    if (stepKind == Step::Overlong) return Skip::Sequence;
    if (stepKind == Step::ControlString) return Skip::String;
    return Skip::Nothing;
}

KeyDecoder::KeyDecoder(std::vector<TerminfoKey> keys) {
    addKeys(std::move(keys));
}

void KeyDecoder::addKeys(std::vector<TerminfoKey> keys) {
    for (TerminfoKey& key : keys) {
        if (IsUsableKeyString(key.bytes)) terminfo_.push_back(std::move(key));
    }
}

void KeyDecoder::feed(std::string_view bytes) {
    bytes_.erase(0, start_);
    start_ = 0;
    bytes_.append(bytes);
}

std::optional<Key> KeyDecoder::next() {
    return decodeNext(true);
}

// Drops what is left of a sequence or string being skipped; false while its end has not come.
bool KeyDecoder::skipToEnd() {
    const SkipEnd end = SkipEndOf(skip_ == Skip::String, pending());
    consume(end.used);
    if (end.ended) skip_ = Skip::Nothing;
    return end.ended;
}

std::optional<Key> KeyDecoder::decodeNext(bool moreMayCome) {
    const Context context{terminfo_, moreMayCome, escHeld_};
    while (start_ < bytes_.size()) {
        if (skip_ != Skip::Nothing) {
            if (!skipToEnd()) return std::nullopt;
            continue;
        }
        const Step step = Decode(pending(), context);
        if (step.kind == Step::NeedMore) return std::nullopt;
        consume(step.used);
        skip_ = skipAfter(step.kind);
        if (step.kind == Step::Decoded) return step.key;
    }
    return std::nullopt;
}

// The same walk as next(), on a copy of the position, without taking anything.
bool KeyDecoder::incomplete() const {
    const Context context{terminfo_, true, escHeld_};
    Skip skip = skip_;
    for (std::string_view rest = pending(); !rest.empty();) {
        if (skip != Skip::Nothing) {
            const SkipEnd end = SkipEndOf(skip == Skip::String, rest);
            if (!end.ended) return true;
            rest.remove_prefix(end.used);
            skip = Skip::Nothing;
            continue;
        }
        const Step step = Decode(rest, context);
        if (step.kind == Step::NeedMore) return true;
        rest.remove_prefix(step.used);
        skip = skipAfter(step.kind);
    }
    return skip != Skip::Nothing;
}

std::optional<Key> KeyDecoder::timeout() {
    if (auto key = next()) return key;
    if (skip_ == Skip::Nothing) {
        if (auto key = decodeNext(false)) return key;
    }
    // What is left is one unfinished sequence or control string.
    std::optional<Key> key;
    for (const TimeoutKey& entry : kTimeoutKeys) {
        if (skip_ == Skip::Nothing && pending() == entry.bytes) key = entry.key;
    }
    clear();
    return key;
}

void KeyDecoder::clear() {
    bytes_.clear();
    start_ = 0;
    skip_ = Skip::Nothing;
}

std::string_view KeyDecoder::pending() const {
    return std::string_view(bytes_).substr(start_);
}

void KeyDecoder::consume(std::size_t count) {
    start_ += count;
    if (start_ >= bytes_.size()) {
        bytes_.clear();
        start_ = 0;
    }
}

}  // namespace terminal::input
