/*
 * Checks that RuntimeError throws TrappedFailure while an ErrorTrap lives and RunTimeFailure when
 * none does, both carrying the error number, and that texts, constants and numbers agree.
 */
#include <gtest/gtest.h>

#include "console/failure.h"
#include "console/messages.h"

namespace console {
namespace {

// The trap holds exactly for the lifetime of its guard, however that ends.
TEST(ErrorTrap, HandsTheNumberBackOnlyWhileTheGuardLives) {
    EXPECT_FALSE(ErrorTrap::isSet());
    try {
        // Declared inside the try block, so unwinding destroys it before the handler body starts.
        ErrorTrap trap;
        EXPECT_TRUE(ErrorTrap::isSet());
        RuntimeError(kOutOfStringSpace);
    } catch (const TrappedFailure& failure) {
        EXPECT_EQ(failure.number, 14);
        EXPECT_FALSE(ErrorTrap::isSet());  // gone before the handler runs
    }
    try {
        RuntimeError(kIllegalFunctionCall);
    } catch (const RunTimeFailure& failure) {
        EXPECT_EQ(failure.number, 5);
    }
}

TEST(ErrorText, NamesAndNumbersAgree) {
    struct Case {
        int number;
        const char* text;
    };
    // Numbers 1, 100 and 255 share one fallback text.
    for (Case c :
         {Case{kIllegalFunctionCall, "Illegal function call"}, Case{kOutOfMemory, "Out of memory"},
          Case{14, "Out of string space"}, Case{62, "Input past end of file"},
          Case{61, "Disk full"}, Case{75, "Path/File access error"}, Case{1, "Unprintable error"},
          Case{100, "Unprintable error"}, Case{255, "Unprintable error"}}) {
        EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
    }
    // The rows above take some numbers from the constants, so the values themselves are pinned
    // here.
    EXPECT_EQ(kIllegalFunctionCall, 5);
    EXPECT_EQ(kOutOfMemory, 7);
    EXPECT_EQ(kOutOfStringSpace, 14);
    EXPECT_EQ(kInputPastEndOfFile, 62);
}

}  // namespace
}  // namespace console
