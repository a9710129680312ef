#include "terminal/start_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace terminal {
namespace {

// The answers as real terminals give them (xterm, kitty, VTE, st, rxvt-unicode), alone or with
// bytes around them, and answers that must not be sent back.
TEST(StartRepliesTest, ReadsTheStyleAndColourUpToTheFence) {
    const struct {
        const char* name;
        std::string bytes;
        bool fenced;
        FoundAtStart found;
    } cases[] = {
        {"xterm",
         "\x1bP1$r2 q\x1b\\\x1b]12;rgb:0000/0000/0000\x1b\\\x1b[?64;1;2;6;9c",
         true,
         {2, "rgb:0000/0000/0000"}},
        {"VTE, valid as 0",
         "\x1bP1$r0 q\x1b\\\x1b]12;rgb:ffff/ffff/ffff\x1b\\\x1b[?65;1;9c",
         true,
         {0, "rgb:ffff/ffff/ffff"}},
        {"st, BEL ends",
         "\x1b]12;rgb:cccc/cccc/cccc\a\x1b[?6c",
         true,
         {std::nullopt, "rgb:cccc/cccc/cccc"}},
        {"rxvt-unicode, DA1 alone", "\x1b[?1;2c", true, {}},
        {"not yet fenced", "\x1bP1$r2 q\x1b\\", false, {2, std::nullopt}},
        {"keys typed around", "ab\x1bP1$r4 q\x1b\\\r\x1b[?62;c", true, {4, std::nullopt}},
        {"invalid request", "\x1bP0$r\x1b\\\x1b[?62;c", true, {}},
        {"no such style", "\x1bP1$r9 q\x1b\\\x1b[?62;c", true, {}},
        {"colour with a control byte", "\x1b]12;rgb:0/0/0\x18x\x1b\\\x1b[?62;c", true, {}},
        {"colour with a quote", "\x1b]12;\"x\a\x1b[?62;c", true, {}},
        {"a query echoed", "\x1b]12;?\x1b\\\x1b[?62;c", true, {}},
        {"broken fence", "\x1b[?62;x", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartReplies replies;
        replies.feed(c.bytes);
        EXPECT_EQ(replies.fenced(), c.fenced);
        EXPECT_EQ(replies.found(), c.found);
        StartReplies split;  // the same in single bytes
        for (char b : c.bytes) split.feed(std::string(1, b));
        EXPECT_EQ(split.found(), c.found);
    }
}

// The palette entries' answers: xterm's ended by ST, rxvt-unicode's by a lone ESC.
TEST(StartRepliesTest, ReadsThePaletteEntries) {
    StartReplies replies;
    replies.feed(
        "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]4;4;rgb:0000/0000/eeee\x1b"
        "\x1b]4;15;rgb:ffff/ffff/ffff\a\x1b]4;7;\x07\x1b[?1;2c");
    ASSERT_TRUE(replies.fenced());
    FoundAtStart want;
    want.palette[1] = "rgb:cdcd/0000/0000";
    want.palette[4] = "rgb:0000/0000/eeee";
    want.palette[15] = "rgb:ffff/ffff/ffff";
    EXPECT_EQ(replies.found(), want);
}

}  // namespace
}  // namespace terminal
