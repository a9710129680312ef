// fakecmd with its standard input (and output) redirected to files: what lands in the output,
// how the end of the input is reported, and that nothing waits for a key.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "harness.h"
#include "prompt/texts.h"

namespace e2e {
namespace {

// The listing as bytes: each line with its line end.
const std::string kListing = [] {
    std::string bytes;
    for (std::string_view line : prompt::kDirListing) bytes += std::string(line) + "\r\n";
    return bytes;
}();

const std::regex kEndOfInput(
    "\r\nInput past end of file in module FAKECMD  at address [0-9A-F]{4}:([0-9A-F]{4})\r\n$");

class Redirected : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "fakecmd-redir-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs fakecmd on input in its own subdirectory; the output goes to a file when toFile.
    std::unique_ptr<Session> run(const std::string& input, bool toFile) {
        const auto cwd = std::filesystem::path(dir_) / std::to_string(runs_++);
        std::filesystem::create_directory(cwd);
        std::ofstream(cwd / "in", std::ios::binary) << input;
        return std::make_unique<Session>(
            Options{.cwd = cwd.string(), .stdinPath = "in", .stdoutPath = toFile ? "out" : ""});
    }

    static std::string output(const Session& s) {
        std::ifstream in(std::filesystem::path(s.dir()) / "out", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The output up to the report of error 62, and the offset of its address; fails when the
    // output does not end in that report.
    static std::pair<std::string, std::string> splitReport(const std::string& out) {
        std::smatch m;
        if (!std::regex_search(out, m, kEndOfInput)) {
            ADD_FAILURE() << "no end-of-input report at the end of:\n" << out;
            return {out, ""};
        }
        return {m.prefix().str(), m[1].str()};
    }

    std::string dir_;
    int runs_ = 0;
};

TEST_F(Redirected, BothRedirectedLogsTheDialogueAndReportsTheEnd) {
    auto s = run("dir\r\ncls\r\n", true);
    EXPECT_EQ(s->waitExit(), 0) << "a wait for a key with nothing to read it";
    const auto [dialogue, offset] = splitReport(output(*s));
    EXPECT_EQ(dialogue, "C:\\>dir\r\n" + kListing + "C:\\>cls\r\n\r\n\r\nC:\\>");
}

TEST_F(Redirected, LoneLineFeedsEndNoLine) {
    auto s = run("dir\ncls\n", true);
    EXPECT_EQ(s->waitExit(), 0);
    EXPECT_EQ(splitReport(output(*s)).first, "C:\\>");
}

TEST_F(Redirected, OffsetOfTheAddressIsTheSameInEveryRun) {
    auto first = run("", true);
    auto second = run("dir\r\n", true);
    EXPECT_EQ(first->waitExit(), 0);
    EXPECT_EQ(second->waitExit(), 0);
    const std::string a = splitReport(output(*first)).second;
    const std::string b = splitReport(output(*second)).second;
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST_F(Redirected, InputOnlyShowsTheAnswersAndEndsWithoutAWait) {
    auto s = run("dir\r\n", false);
    EXPECT_EQ(s->waitExit(), 0) << s->screenText();
    EXPECT_EQ(s->row(1), "C:\\>dir");
    EXPECT_EQ(s->row(3), " Volume in Drive C is MEMOREX AT");
    EXPECT_EQ(s->row(9), "        3 File(s)  20104673 bytes free");
    EXPECT_EQ(s->row(11), "C:\\>");
    EXPECT_TRUE(std::regex_match(
        s->row(12),
        std::regex("Input past end of file in module FAKECMD  at address [0-9A-F]{4}:[0-9A-F]{4}")))
        << s->screenText();
    EXPECT_EQ(s->screenText().find("Hit any key"), std::string::npos) << s->screenText();
    EXPECT_EQ(s->termModes(), s->modesAtStart());
}

}  // namespace
}  // namespace e2e
