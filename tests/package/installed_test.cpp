// The fakecmd that the Debian package installed: found in PATH, it starts at the prompt and ends
// on Ctrl+C with "*Break*" and the wait for a key. Run by package_test.sh once the package is in.
#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

TEST(InstalledFakecmd, StartsAtThePromptAndEndsOnCtrlC) {
    Session s(Options{.argv = {"fakecmd"}});
    ASSERT_EQ(s.row(1), "C:\\>") << s.screenText();
    s.key("Ctrl+c");
    ASSERT_TRUE(s.waitForText(2, "Hit any key to return to system")) << s.screenText();
    EXPECT_EQ(s.row(1), "C:\\>*Break*");
    s.key("Enter");
    EXPECT_EQ(s.waitExit(), 0) << s.screenText();
    EXPECT_EQ(s.termModes(), s.modesAtStart());
}

}  // namespace
}  // namespace e2e
