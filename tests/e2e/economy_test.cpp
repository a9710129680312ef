// The renderer sends the terminal only what changed, and a paste arrives whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "tests/support/escaped.h"

namespace e2e {
namespace {

// What the program sent while f ran; f waits for the answer it expects, then the output
// settles.
template <typename F>
std::string sentDuring(Session& s, F f) {
    const std::size_t before = s.bytesReceived();
    f();
    s.settle();
    return s.output().substr(before);
}

TEST(EconomyTyping, OneCharacterOnAFullScreenSendsAFewBytes) {
    Session s;
    for (int i = 0; i < 4; ++i) {
        s.type("dir");
        s.key("Enter");
    }
    ASSERT_TRUE(s.waitForText(1, "COMMAND", 5000)) << s.screenText();
    ASSERT_EQ(s.row(24), "C:\\>");
    ASSERT_EQ(s.row(1), "COMMAND  COM    25276   7-24-87  12:00a") << s.screenText();

    // Measured: the byte "x" alone; the attribute in force is already light grey on blue and
    // the terminal's cursor moves on by itself. The bound leaves room for a cursor move and
    // for hiding and showing the cursor, but not for any row or attribute sent again.
    const std::string sent = sentDuring(s, [&] {
        s.type("x");
        s.waitForText(24, "C:\\>x", 5000);
    });
    RecordProperty("bytes_per_character", static_cast<int>(sent.size()));
    std::printf("one typed character: %zu bytes: %s\n", sent.size(),
                support::Escaped(sent).c_str());
    EXPECT_NE(sent.find('x'), std::string::npos);
    EXPECT_LE(sent.size(), 24u) << support::Escaped(sent);
    EXPECT_EQ(s.row(24), "C:\\>x");

    // A cursor move alone sends no text at all (measured: one backspace byte or a short CSI).
    const std::string moved = sentDuring(s, [&] {
        s.key("Left");
        s.waitUntil([&] { return s.cursor().col == 5; }, 5000);
    });
    std::printf("cursor move: %zu bytes: %s\n", moved.size(), support::Escaped(moved).c_str());
    EXPECT_LE(moved.size(), 16u) << support::Escaped(moved);
    EXPECT_EQ(moved.find('x'), std::string::npos) << support::Escaped(moved);
    EXPECT_EQ(s.cursor().col, 5);
}

// The first screen: 2000 blue cells and the prompt. Sending the blue once and clearing with it
// is far below one byte per cell.
TEST(EconomyStart, FirstScreenIsModest) {
    Session s;
    const std::size_t size = s.bytesReceived();
    RecordProperty("start_screen_bytes", static_cast<int>(size));
    std::printf("start screen: %zu bytes: %s\n", size, support::Escaped(s.output()).c_str());
    EXPECT_LE(size, 1000u) << support::Escaped(s.output());
}

TEST(EconomyPaste, TwoHundredCharactersAtOnceArriveInOrder) {
    Session s;
    std::string line = "dir ";
    for (int i = 0; line.size() < 200; ++i) line += static_cast<char>('!' + i % 94);
    const std::string sent = sentDuring(s, [&] {
        s.type(line);
        s.waitUntil([&] { return s.cursor().row == 3 && s.cursor().col == 45; }, 5000);
    });
    EXPECT_EQ(s.row(1), "C:\\>" + line.substr(0, 76));
    EXPECT_EQ(s.row(2), line.substr(76, 80));
    EXPECT_EQ(s.row(3), line.substr(156));
    EXPECT_EQ(s.cursor().row, 3);
    EXPECT_EQ(s.cursor().col, 45);
    EXPECT_EQ(s.bells(), 0);
    // Drawn in groups: little more than the characters themselves.
    std::printf("200 pasted characters: %zu bytes\n", sent.size());
    EXPECT_LE(sent.size(), 600u);
}

// A full line takes no more; a burst of characters typed at once beyond it is refused a group
// at a time (the editor takes typed characters in groups of 16), one bell each, not one per
// refused character.
TEST(EconomyBells, ABurstOfRefusedCharactersSoundsOncePerGroup) {
    Session s;
    const std::string full(255, 'x');
    s.type(full);
    s.waitUntil([&] { return s.cursor().row == 4 && s.cursor().col == 20; }, 5000);
    ASSERT_EQ(s.bells(), 0);
    const std::string sent = sentDuring(s, [&] {
        s.type(std::string(200, 'y'));
        s.waitUntil([&] { return s.bells() >= 13; }, 5000);
    });
    EXPECT_EQ(s.bells(), (200 + 15) / 16) << support::Escaped(sent);
    EXPECT_EQ(s.row(4), full.substr(236));
}

}  // namespace
}  // namespace e2e
