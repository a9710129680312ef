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

namespace {

// The longest answer handed on; real ones are under a hundred bytes.
constexpr std::size_t kMaxReply = 512;
// Replies held for the owner at most; older ones give way.
constexpr std::size_t kMaxRepliesHeld = 64;

// A reply in CSI form without its ESC, or the ESCs of an Alt before it.
std::string ReplyText(std::string_view bytes) {
    return std::string(bytes.substr(bytes.find_first_not_of(decoding::kEsc)));
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    if (bytes.empty()) return;  // no read at all
    bytes_.erase(0, start_);
    start_ = 0;
    lastRead_ = bytes_.size();
    bytes_.append(bytes);
}

// The front byte is an ESC that was the last of an earlier read.
bool KeyDecoder::escEndedRead() const {
    return bytes_[start_] == decoding::kEsc && start_ + 1 == lastRead_;
}

std::optional<Key> KeyDecoder::next() {
    return decodeNext(true);
}

// Drops what is left of a sequence or string being skipped; false while its end has not come.
// A control string's body is kept, up to the longest answer, to be handed on at its end.
bool KeyDecoder::skipToEnd() {
    const bool controlString = skip_ == Skip::String;
    const SkipEnd end = SkipEndOf(controlString, pending());
    if (controlString && !stringTooLong_) {
        stringTooLong_ = string_.size() + end.body > kMaxReply;
        if (!stringTooLong_) string_.append(pending().substr(0, end.body));
    }
    consume(end.used);
    if (!end.ended) return false;
    skip_ = Skip::Nothing;
    if (controlString && !stringTooLong_ && !end.cancelled) keepReply(std::move(string_));
    string_.clear();
    stringTooLong_ = false;
    return true;
}

void KeyDecoder::keepReply(std::string reply) {
    if (replies_.size() == kMaxRepliesHeld) replies_.pop_front();
    replies_.push_back(std::move(reply));
}

std::optional<std::string> KeyDecoder::nextReply() {
    if (replies_.empty()) return std::nullopt;
    std::string reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

std::optional<Key> KeyDecoder::decodeNext(bool moreMayCome) {
    Context context{terminfo_, moreMayCome, escHeld_};
    context.utf8 = utf8_;
    while (start_ < bytes_.size()) {
        if (skip_ != Skip::Nothing) {
            if (!skipToEnd()) return std::nullopt;
            continue;
        }
        context.escEndedRead = escEndedRead();
        const Step step = Decode(pending(), context);
        if (step.kind == Step::NeedMore) return std::nullopt;
        if (step.kind == Step::Reply) keepReply(ReplyText(pending().substr(0, step.used)));
        if (step.kind == Step::ControlString) {
            string_ = pending()[1];
            ++stringsBegun_;
        }
        consume(step.used);
        skip_ = skipAfter(step.kind);
        if (step.kind == Step::Decoded) return step.key;
    }
    return std::nullopt;
}

// The same walk as next(), on a copy of the position, without taking anything.
bool KeyDecoder::incomplete() const {
    Context context{terminfo_, true, escHeld_};
    context.utf8 = utf8_;
    Skip skip = skip_;
    for (std::string_view rest = pending(); !rest.empty();) {
        context.escEndedRead = rest.data() == pending().data() && escEndedRead();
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
    // Inside a skipped string the bytes are not keys, so they must not be decoded.
    if (skip_ == Skip::Nothing) {
        if (auto key = decodeNext(false)) return key;
    }
    // What is left is one unfinished sequence or control string.
    std::optional<Key> key;
    for (const TimeoutKey& entry : kTimeoutKeys) {
        if (skip_ == Skip::Nothing && pending() == entry.bytes) key = entry.key;
    }
    // The skip state goes too, or the next key typed would be swallowed as part of the abandoned
    // string.
    clear();
    return key;
}

void KeyDecoder::clear() {
    bytes_.clear();
    start_ = 0;
    lastRead_ = 0;
    skip_ = Skip::Nothing;
    string_.clear();
    stringTooLong_ = false;
}

std::string_view KeyDecoder::pending() const {
    return std::string_view(bytes_).substr(start_);
}

void KeyDecoder::consume(std::size_t count) {
    start_ += count;
    if (start_ >= bytes_.size()) {
        bytes_.clear();
        start_ = 0;
        lastRead_ = 0;
    }
}

}  // namespace terminal::input
