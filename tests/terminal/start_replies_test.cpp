// The answers to the questions of the start, as real terminals give them, read through the key
// decoder as the program reads them: each known by its form, or by the DA1 answers before it.
#include "terminal/start_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/input/key_decoder.h"

namespace terminal {
namespace {

constexpr std::string_view kDa1 = "\x1b[?64;1;2c";

// Feeds the bytes through a decoder in pieces of `piece` bytes (0: at once) and the replies it
// hands on to `replies`; false if any byte became a key.
bool Feed(StartReplies& replies, std::string_view bytes, std::size_t piece = 0) {
    input::KeyDecoder decoder;
    bool keys = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = piece == 0 ? bytes.size() : piece;
        decoder.feed(bytes.substr(at, n));
        at += n;
        while (decoder.next()) keys = true;
        while (std::optional<std::string> reply = decoder.nextReply()) replies.take(*reply);
    }
    return !keys;
}

// What xterm answers to the style and colour, the default colour after OSC 112, and the rest
// of the groups only with DA1.
std::string Answers(std::string_view style, std::string_view colour, std::string_view own,
                    int moreFences = 0) {
    std::string bytes = std::string(style) + std::string(colour) + std::string(kDa1) +
                        std::string(own) + std::string(kDa1);
    for (int i = 0; i < moreFences; ++i) bytes += kDa1;
    return bytes;
}

FoundAtStart Found(std::optional<int> style, std::optional<std::string> colour,
                   std::optional<std::string> own = {}) {
    FoundAtStart found;
    found.style = style;
    found.colour = std::move(colour);
    found.defaultColour = std::move(own);
    return found;
}

TEST(StartRepliesTest, ReadsTheCursorUpToTheLastFence) {
    const struct {
        const char* name;
        std::string bytes;
        bool fenced;
        FoundAtStart found;
    } cases[] = {
        {"xterm",
         Answers("\x1bP1$r2 q\x1b\\", "\x1b]12;rgb:0000/0000/0000\x1b\\",
                 "\x1b]12;rgb:0000/0000/0000\x1b\\"),
         true, Found(2, "rgb:0000/0000/0000", "rgb:0000/0000/0000")},
        {"VTE, valid as 0", Answers("\x1bP1$r0 q\x1b\\", "\x1b]12;rgb:ffff/ffff/ffff\x1b\\", ""),
         true, Found(0, "rgb:ffff/ffff/ffff")},
        {"st, BEL ends", Answers("", "\x1b]12;rgb:cccc/cccc/cccc\a", ""), true,
         Found(std::nullopt, "rgb:cccc/cccc/cccc")},
        {"the user's colour, then the terminal's own",
         Answers("", "\x1b]12;rgb:ffff/0000/0000\a", "\x1b]12;rgb:cccc/cccc/cccc\a"), true,
         Found(std::nullopt, "rgb:ffff/0000/0000", "rgb:cccc/cccc/cccc")},
        {"st: no OSC 112, the mark stays",
         Answers("", "\x1b]12;rgb:0000/c0c0/0000\a", "\x1b]12;rgb:aaaa/aaaa/abab\a"), true,
         Found(std::nullopt, "rgb:0000/c0c0/0000")},
        {"rxvt-unicode, DA1 alone", Answers("", "", ""), true, {}},
        {"not yet fenced", "\x1bP1$r2 q\x1b\\\x1b[?1;2c", false, Found(2, std::nullopt)},
        {"invalid request", Answers("\x1bP0$r\x1b\\", "", ""), true, {}},
        {"no such style", Answers("\x1bP1$r9 q\x1b\\", "", ""), true, {}},
        {"a byte 3 inside the colour", Answers("", "\x1b]12;rgb:0/0/0\x03\x1b\\", ""), true, {}},
        {"colour cancelled", Answers("", "\x1b]12;rgb:0/0/0\x18", ""), true, {}},
        {"colour with a quote", Answers("", "\x1b]12;\"x\a", ""), true, {}},
        {"a query echoed", Answers("", "\x1b]12;?\x1b\\", ""), true, {}},
        {"broken fence", "\x1b[?62;x", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {0, 1, 5}) {
            StartReplies replies;
            EXPECT_TRUE(Feed(replies, c.bytes, piece)) << "keys typed in pieces of " << piece;
            EXPECT_EQ(replies.fenced(), c.fenced);
            EXPECT_EQ(replies.found(), c.found);
        }
    }
}

// The palette entries: by their own numbers (xterm's ended by ST, rxvt-unicode's by a lone
// ESC), or, where the answer leaves the number out as tmux's does, by the fence before it.
TEST(StartRepliesTest, ReadsThePaletteEntriesByNumberOrByPlace) {
    std::string bytes = Answers("", "", "");
    for (int entry = 0; entry < kPaletteEntries; ++entry) {
        if (entry == 1) bytes += "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\";
        if (entry == 4) bytes += "\x1b]4;4;rgb:0000/0000/eeee\x1b";
        if (entry == 7) bytes += "\x1b]4;7;\x07";
        if (entry == 9) bytes += "\x1b]4;rgb:1212/3434/5656\x1b\\";
        bytes += kDa1;
    }
    StartReplies replies({.palette = true});
    EXPECT_TRUE(Feed(replies, bytes));
    EXPECT_TRUE(replies.fenced());
    FoundAtStart want;
    want.palette[1] = "rgb:cdcd/0000/0000";
    want.palette[4] = "rgb:0000/0000/eeee";
    want.palette[9] = "rgb:1212/3434/5656";
    EXPECT_EQ(replies.found(), want);
    EXPECT_NE(replies.queries().find("\x1b]4;15;?\x1b\\\x1b[c"), std::string::npos);
}

// A 24-bit colour set and asked back: kept as set where xterm and kitty show it, taken as the
// nearest palette entry by mlterm, not known to VTE.
TEST(StartRepliesTest, TellsWhetherA24BitColourIsKept) {
    const struct {
        const char* name;
        std::string answer;
        bool direct;
    } cases[] = {
        {"xterm", "\x1bP1$r0;38:2::1:2:3m\x1b\\", true},
        {"kitty", "\x1bP1$r38:2:1:2:3m\x1b\\", true},
        {"semicolons", "\x1bP1$r0;38;2;1;2;3m\x1b\\", true},
        {"mlterm", "\x1bP1$r0;38;5;16m\x1b\\", false},
        {"another colour", "\x1bP1$r38:2::1:2:4m\x1b\\", false},
        {"VTE", "\x1bP0$r\x1b\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartReplies replies({.directColour = true});
        EXPECT_TRUE(Feed(replies, Answers("", "", "") + c.answer + std::string(kDa1)));
        EXPECT_TRUE(replies.fenced());
        EXPECT_EQ(replies.found().directColour, c.direct);
    }
}

}  // namespace
}  // namespace terminal
