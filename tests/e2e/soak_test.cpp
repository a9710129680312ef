// A soak of the line editor: random editing sessions typed into the real program in a terminal,
// each ended with Enter. With the standard output in a file, the program writes there every line
// it reads, as edited, so each can be compared byte for byte with what a small model of the
// editor, written here from the editing rules alone, says the line should be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

constexpr std::size_t kMaxText = 255;
constexpr std::size_t kGroup = 16;  // typed characters go in together, up to this many

enum class Act {
    Char,
    WordLeft,
    WordRight,
    EraseToEnd,
    Nothing,
    Home,
    End,
    EraseAll,
    Right,
    Left,
    Backspace,
    Tab,
    Insert,
    Delete,
    Bell,
    Ignored,
};

struct KeyKind {
    std::string_view name, bytes;
    Act act;
    char ch;  // the PC character that a Char key enters
    int weight;
};

// Both the named key and its control character where there is one. Esc is apart (kEsc).
constexpr KeyKind kKeys[] = {
    {"a", "a", Act::Char, 'a', 24},
    {"b", "b", Act::Char, 'b', 14},
    {"1", "1", Act::Char, '1', 6},
    {"blank", " ", Act::Char, ' ', 18},
    {".", ".", Act::Char, '.', 5},
    {"e-acute", "\xc3\xa9", Act::Char, '\x82', 3},
    {"comma", ",", Act::Char, ',', 1},
    {"quote", "\"", Act::Char, '"', 2},
    {"Ctrl+Left", "\x1b[1;5D", Act::WordLeft, 0, 5},
    {"Ctrl+B", "\x02", Act::WordLeft, 0, 1},
    {"Ctrl+Right", "\x1b[1;5C", Act::WordRight, 0, 5},
    {"Ctrl+F", "\x06", Act::WordRight, 0, 1},
    {"Ctrl+End", "\x1b[1;5F", Act::EraseToEnd, 0, 1},
    {"Ctrl+E", "\x05", Act::EraseToEnd, 0, 1},
    {"Ctrl+J", "\n", Act::Nothing, 0, 1},
    {"Home", "\x1b[H", Act::Home, 0, 3},
    {"Home (SS3)", "\x1bOH", Act::Home, 0, 1},
    {"Home (VT220)", "\x1b[1~", Act::Home, 0, 1},
    {"Ctrl+K", "\x0b", Act::Home, 0, 1},
    {"End", "\x1b[F", Act::End, 0, 3},
    {"End (VT220)", "\x1b[4~", Act::End, 0, 1},
    {"Ctrl+N", "\x0e", Act::End, 0, 1},
    {"Ctrl+U", "\x15", Act::EraseAll, 0, 1},
    {"Right", "\x1b[C", Act::Right, 0, 8},
    {"Ctrl+\\", "\x1c", Act::Right, 0, 1},
    {"Left", "\x1b[D", Act::Left, 0, 8},
    {"Ctrl+]", "\x1d", Act::Left, 0, 1},
    {"Backspace", "\x7f", Act::Backspace, 0, 6},
    {"Ctrl+H", "\b", Act::Backspace, 0, 1},
    {"Tab", "\t", Act::Tab, 0, 3},
    {"Ins", "\x1b[2~", Act::Insert, 0, 5},
    {"Ctrl+R", "\x12", Act::Insert, 0, 1},
    {"Del", "\x1b[3~", Act::Delete, 0, 5},
    {"Up", "\x1b[A", Act::Bell, 0, 1},
    {"PgDn", "\x1b[6~", Act::Bell, 0, 1},
    {"Ctrl+G", "\a", Act::Bell, 0, 1},
    {"F1", "\x1bOP", Act::Ignored, 0, 1},
};

// A lone ESC is the Esc key only when nothing follows within 50 ms, so it is typed on its own and
// the program given time; it comes into a few sessions only. Ctrl+U does the same in one byte.
constexpr KeyKind kEsc = {"Esc", "\x1b", Act::EraseAll, 0, 0};

bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The editor of one line. Right at the end and Tab enter blanks "as if typed"; whether those
// blanks join the characters typed after them into one group can be read either way, so the
// model runs both ways (blanksJoin) and the soak leaves out sessions where the two differ.
class EditorModel {
  public:
    explicit EditorModel(bool blanksJoin) : blanksJoin_(blanksJoin) {}

    void press(const KeyKind& key) {
        if (key.act == Act::Char) {
            typeChar(key.ch);
            return;
        }
        putPending();  // typed characters go in before any other key acts
        switch (key.act) {
            case Act::WordLeft:
                insert_ = false;
                while (at_ > 0 && !isWordChar(text_[at_ - 1])) --at_;
                while (at_ > 0 && isWordChar(text_[at_ - 1])) --at_;
                break;
            case Act::WordRight:
                insert_ = false;
                while (at_ < text_.size() && isWordChar(text_[at_])) ++at_;
                while (at_ < text_.size() && !isWordChar(text_[at_])) ++at_;
                break;
            case Act::EraseToEnd:
                insert_ = false;
                text_.erase(at_);
                break;
            case Act::Nothing:
                insert_ = false;
                break;
            case Act::Home:
                insert_ = false;
                at_ = 0;
                break;
            case Act::End:
                insert_ = false;
                at_ = text_.size();
                break;
            case Act::EraseAll:
                insert_ = false;
                text_.clear();
                at_ = 0;
                break;
            case Act::Right:
                insert_ = false;
                if (at_ < text_.size()) {
                    ++at_;
                } else {
                    typeBlanks(1);
                }
                break;
            case Act::Left:
                insert_ = false;
                if (at_ > 0) --at_;
                break;
            case Act::Backspace:
                if (at_ > 0) {
                    text_.erase(--at_, 1);
                } else if (!text_.empty()) {
                    text_.erase(0, 1);
                }
                break;
            case Act::Tab:
                typeBlanks(8 - at_ % 8);
                break;
            case Act::Insert:
                insert_ = !insert_;
                break;
            case Act::Delete:
                if (at_ < text_.size()) text_.erase(at_, 1);
                break;
            case Act::Bell:
                ++bells_;
                break;
            case Act::Ignored:
            case Act::Char:
                break;
        }
    }

    // Enter: what is pending goes in, and the text is the line.
    const std::string& enter() {
        putPending();
        return text_;
    }
    int bells() const { return bells_; }

  private:
    void typeChar(char c) {
        pending_ += c;
        if (pending_.size() == kGroup) putPending();
    }

    void typeBlanks(std::size_t count) {
        if (blanksJoin_) {
            for (std::size_t i = 0; i < count; ++i) typeChar(' ');
        } else {
            put(std::string(count, ' '));
        }
    }

    void putPending() {
        if (!pending_.empty()) put(pending_);
        pending_.clear();
    }

    // One group goes in whole, or not at all with one bell when the text would grow too long.
    void put(const std::string& group) {
        const std::size_t length =
            insert_ ? text_.size() + group.size() : std::max(text_.size(), at_ + group.size());
        if (length > kMaxText) {
            ++bells_;
            return;
        }
        if (insert_) {
            text_.insert(at_, group);
        } else {
            text_.replace(at_, std::min(group.size(), text_.size() - at_), group);
        }
        at_ += group.size();
    }

    bool blanksJoin_;
    std::string text_, pending_;
    std::size_t at_ = 0;
    bool insert_ = false;
    int bells_ = 0;
};

// Whether the line holds exactly one value: blanks, then a quoted value and blanks only, or an
// unquoted one without a comma.
bool holdsOneValue(const std::string& line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return true;
    if (line[i] != '"') return line.find(',', i) == std::string::npos;
    const std::size_t close = line.find('"', i + 1);
    return close == std::string::npos ||
           line.find_first_not_of(' ', close + 1) == std::string::npos;
}

struct Typed {
    std::vector<const KeyKind*> keys;
    std::string line;  // what the model says Enter delivers
    int bells = 0;
};

class SessionMaker {
  public:
    explicit SessionMaker(std::uint32_t seed) : random_(seed) {
        std::vector<int> weights;
        for (const auto& key : kKeys) weights.push_back(key.weight);
        pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
        for (const auto& key : kKeys) {
            if (key.act == Act::Char) chars_.push_back(&key);
        }
    }

    // A session of random keys; now and then one that starts with a long run of characters, so
    // that the limit of 255 is met.
    Typed next() {
        for (;;) {
            Typed t;
            std::size_t count = std::uniform_int_distribution<std::size_t>(1, 30)(random_);
            if (std::uniform_int_distribution<int>(0, 15)(random_) == 0) {
                const auto run = std::uniform_int_distribution<std::size_t>(200, 270)(random_);
                std::uniform_int_distribution<std::size_t> pickChar(0, chars_.size() - 1);
                for (std::size_t i = 0; i < run; ++i) t.keys.push_back(chars_[pickChar(random_)]);
                count = std::uniform_int_distribution<std::size_t>(5, 20)(random_);
            }
            for (std::size_t i = 0; i < count; ++i) t.keys.push_back(&kKeys[pick_(random_)]);
            if (std::uniform_int_distribution<int>(0, 49)(random_) == 0) {
                const auto at =
                    std::uniform_int_distribution<std::size_t>(0, t.keys.size())(random_);
                t.keys.insert(t.keys.begin() + static_cast<std::ptrdiff_t>(at), &kEsc);
            }
            EditorModel apart(false), joined(true);
            for (const KeyKind* key : t.keys) {
                apart.press(*key);
                joined.press(*key);
            }
            if (apart.enter() != joined.enter() || apart.bells() != joined.bells()) continue;
            t.line = apart.enter();
            t.bells = apart.bells();
            return t;
        }
    }

  private:
    std::mt19937 random_;
    std::discrete_distribution<std::size_t> pick_;
    std::vector<const KeyKind*> chars_;
};

std::string visible(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text;
}

std::string keyNames(const Typed& t) {
    std::string names;
    for (const KeyKind* key : t.keys) names += (names.empty() ? "" : " ") + std::string(key->name);
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::uint32_t soakSeed() {
    if (const char* given = std::getenv("FAKECMD_SOAK_SEED")) {
        return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    }
    return std::random_device{}();
}

constexpr int kSessions = 1000;
// Keys typed in one go. A write of up to about 1.7 KB reaches the program whole, so the keys
// that are waiting, and so the groups of typed characters, do not depend on timing.
constexpr std::size_t kBatchBytes = 1500;

TEST(SoakLineEditor, ThousandRandomSessionsDeliverTheModelsLines) {
    const std::uint32_t seed = soakSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set FAKECMD_SOAK_SEED to repeat)");
    SessionMaker maker(seed);
    std::vector<Typed> sessions;
    for (int i = 0; i < kSessions; ++i) sessions.push_back(maker.next());

    // What the file must hold: the prompt, each line as edited with 13 10, and the answer, which
    // is "Bad command or file name" (no line here starts with a command word) or, for a line
    // with more than one value, "Redo from start" and no prompt before the next line.
    std::string expected = "C:\\>";
    std::vector<std::size_t> startOf;  // where each session's line begins in expected
    int bells = 0;                     // the model's, in this batch
    int bellsBefore = 0;
    Session s(Options{.stdoutPath = "lines.txt"});
    for (std::size_t next = 0; next < sessions.size();) {
        const std::size_t first = next;
        std::vector<std::string> writes(1);
        std::size_t bytes = 0;
        for (; next < sessions.size(); ++next) {
            const Typed& t = sessions[next];
            std::size_t size = 1;
            for (const KeyKind* key : t.keys) size += key->bytes.size();
            if (bytes > 0 && bytes + size > kBatchBytes) break;
            bytes += size;
            for (const KeyKind* key : t.keys) {
                if (key == &kEsc) {
                    writes.emplace_back(kEsc.bytes);
                    writes.emplace_back();
                } else {
                    writes.back() += key->bytes;
                }
            }
            writes.back() += '\r';
            startOf.push_back(expected.size());
            expected += t.line + "\r\n";
            expected += holdsOneValue(t.line) ? "\r\nBad command or file name\r\n\r\nC:\\>"
                                              : "\r\nRedo from start\r\n";
            bells += t.bells;
        }
        for (const std::string& keys : writes) {
            if (keys.empty()) continue;
            s.type(keys);
            if (keys == kEsc.bytes) s.settle(150);  // well past the 50 ms that make it Esc
        }

        // A settle cannot tell a program that is still working through a batch from one that is
        // done; the lines file can. Once it is whole, the screen output after it is read too.
        std::string got;
        s.waitUntil(
            [&] {
                got = readFile(s.dir() + "/lines.txt");
                return got.size() >= expected.size();
            },
            20000);
        s.settle();
        if (got != expected) {
            const auto differ =
                std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
            const std::size_t at = static_cast<std::size_t>(differ.first - got.begin());
            auto bad = std::upper_bound(startOf.begin(), startOf.end(), at);
            if (bad != startOf.begin()) --bad;
            const std::size_t n = static_cast<std::size_t>(bad - startOf.begin());
            const std::size_t lineEnd = got.find("\r\n", *bad);
            FAIL() << "session " << n + 1 << ", keys: " << keyNames(sessions[n]) << "\n  model: \""
                   << visible(sessions[n].line) << "\"\n  got:   \""
                   << visible(got.substr(std::min(*bad, got.size()), lineEnd - *bad)) << "\"";
        }
        // Bells refused in one burst of input sound once: at most the model's, at least one.
        const int heard = s.bells() - bellsBefore;
        bellsBefore = s.bells();
        ASSERT_LE(heard, bells) << "bells after sessions " << first + 1 << " to " << next;
        ASSERT_EQ(heard > 0, bells > 0) << "bells after sessions " << first + 1 << " to " << next;
        bells = 0;
    }
    EXPECT_TRUE(s.running());
}

}  // namespace
}  // namespace e2e
