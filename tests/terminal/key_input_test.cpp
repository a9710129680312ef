// The wait for the rest of a sequence, on a clock the test moves: a lone ESC is the Esc key only
// once nothing has followed it for the whole wait, and bytes that come in time finish their key.
#include "terminal/input/key_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace terminal::input {
namespace {

using std::chrono::milliseconds;

class KeyInputTest : public ::testing::Test {
  protected:
    void after(double ms) { now_ += KeyInput::Time(ms); }
    // The wait over, the unfinished string is dropped untyped and the next bytes are keys again.
    void dropsTheStringAndTypingGoesOn() {
        input_.endEscapeWait();
        EXPECT_TRUE(input_.empty());
        EXPECT_EQ(input_.takeReply(), std::nullopt);
        input_.feed("dir");
        EXPECT_EQ(input_.take(), Key::character('d'));
    }

    KeyInput::Time now_{1000};
    KeyInput input_{[this] { return now_; }};
};

TEST_F(KeyInputTest, LoneEscIsTheEscKeyOnceTheWaitIsOver) {
    input_.feed("\x1b");
    EXPECT_TRUE(input_.empty());
    EXPECT_EQ(input_.escapeWaitLeft(), KeyInput::kEscapeWait);
    after(30);
    EXPECT_EQ(input_.escapeWaitLeft(), milliseconds(20));
    EXPECT_FALSE(input_.escapeWaitOver());
    after(19.5);
    EXPECT_EQ(input_.escapeWaitLeft(), milliseconds(1));  // a wait of less than 1 ms is 1 ms
    EXPECT_FALSE(input_.escapeWaitOver());
    after(0.5);
    EXPECT_TRUE(input_.escapeWaitOver());
    input_.endEscapeWait();
    EXPECT_EQ(input_.take(), Key::character(27));
    EXPECT_EQ(input_.escapeWaitLeft(), std::nullopt);
}

TEST_F(KeyInputTest, TheRestOfASequenceInTimeFinishesItsKey) {
    input_.feed("\x1b[");
    after(40);
    input_.feed("1;5");
    after(40);  // each byte starts the wait afresh
    EXPECT_FALSE(input_.escapeWaitOver());
    input_.feed("C");
    EXPECT_EQ(input_.take(), Key::named(pc::KeyName::Right, pc::Ctrl));
    EXPECT_EQ(input_.escapeWaitLeft(), std::nullopt);
    EXPECT_FALSE(input_.escapeWaitOver());
}

TEST_F(KeyInputTest, AWaitLongOverIsNoWaitAtAll) {
    input_.feed("\x1b");
    after(10'000);
    EXPECT_EQ(input_.escapeWaitLeft(), milliseconds(0));
    EXPECT_TRUE(input_.escapeWaitOver());
}

// An answer split across reads by a slow link waits for its end longer than a sequence does;
// one that never ends is dropped whole after that wait, and none of it is typed.
TEST_F(KeyInputTest, AnAnswerWaitsLongerForItsEndAndIsNeverTyped) {
    input_.feed("\x1b]12;rgb:00");
    after(400);
    EXPECT_FALSE(input_.escapeWaitOver());
    input_.feed("00/0000/0000\x1b\\");
    EXPECT_TRUE(input_.empty());
    EXPECT_EQ(input_.takeReply(), "]12;rgb:0000/0000/0000");

    input_.feed("\x1bP1$r2\x03 q");
    after(KeyInput::kStringWait.count() - 1);
    EXPECT_FALSE(input_.escapeWaitOver());
    after(1);
    EXPECT_TRUE(input_.escapeWaitOver());
    dropsTheStringAndTypingGoesOn();
}

// Bytes that keep coming into a string that never ends (keys typed after an ESC P or ESC ] the
// terminal never finishes) do not hold it open: it is dropped a string's wait after it began,
// and the keys typed after that are keys.
TEST_F(KeyInputTest, AStringIsDroppedItsWaitAfterItBeganHoweverManyBytesFollow) {
    input_.feed("\x1bP1$r");
    for (int typed = 0; typed < 3; ++typed) {
        after(300);
        input_.feed("x");
        EXPECT_FALSE(input_.escapeWaitOver());
    }
    EXPECT_EQ(input_.escapeWaitLeft(), KeyInput::kStringWait - milliseconds(900));
    after(100);
    EXPECT_TRUE(input_.escapeWaitOver());
    dropsTheStringAndTypingGoesOn();

    // A string that begins in the same read as the one before it ends has its own wait.
    input_.feed("\x1b]12;rgb:0");
    after(800);
    input_.feed("0/0/0\x1b\\\x1bP1$r");
    after(800);
    EXPECT_FALSE(input_.escapeWaitOver());
    EXPECT_EQ(input_.takeReply(), "]12;rgb:00/0/0");
}

TEST_F(KeyInputTest, ClearForgetsKeysAndHalfASequence) {
    input_.feed("ab\x1b[");
    EXPECT_EQ(input_.queued(), 2u);
    input_.clear();
    EXPECT_TRUE(input_.empty());
    EXPECT_EQ(input_.escapeWaitLeft(), std::nullopt);
    input_.feed("A");  // not the end of the sequence cleared
    EXPECT_EQ(input_.take(), Key::character('A'));
}

}  // namespace
}  // namespace terminal::input
