// The three places a user reads about fakecmd, `fakecmd --help`, the man page and the README,
// name the same options, the same keys and the same ways to end it. Each text is parsed for
// what it lists; none of the lists is written out here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::set<std::string>;

std::string FileText(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string HelpText() {
    std::string text;
    FILE* help = ::popen(FAKECMD_BIN " --help", "r");
    if (help == nullptr) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, help)) > 0;)
        text.append(buffer, n);
    ::pclose(help);
    return text;
}

// The man page's text as a reader sees it: roff's escapes for '-' and '\' undone.
std::string ManText() {
    std::string text = FileText(FAKECMD_MAN_PAGE);
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

// From the line that starts with `heading` to the next line that starts with `next`.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
    std::size_t start = text.find("\n" + heading);
    if (start == std::string::npos) return "";
    std::size_t end = text.find("\n" + next, start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// From `start` to the end of its paragraph (an empty line, or a roff request on a line).
std::string Paragraph(const std::string& text, const std::string& start) {
    std::size_t from = text.find(start);
    if (from == std::string::npos) return "";
    std::size_t end = text.find("\n\n", from);
    std::size_t request = text.find("\n.", from);
    if (request != std::string::npos && (end == std::string::npos || request < end)) end = request;
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The line that begins with `start`.
std::string Line(const std::string& text, const std::string& start) {
    std::size_t from = text.find("\n" + start);
    if (from == std::string::npos) return "";
    return text.substr(from + 1, text.find('\n', from + 1) - from - 1);
}

// From `start` to the end of its sentence, a full stop before a blank; lines run together.
std::string Sentence(const std::string& text, const std::string& start) {
    const std::string flat = std::regex_replace(text, std::regex(R"(\s+)"), " ");
    std::size_t from = flat.find(start);
    if (from == std::string::npos) return "";
    std::smatch stop;
    std::string rest = flat.substr(from);
    if (!std::regex_search(rest, stop, std::regex(R"(\.\s)"))) return rest;
    return rest.substr(0, stop.position(0));
}

Names Matches(const std::string& text, const std::regex& pattern, int group = 0) {
    Names names;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        names.insert((*it)[group].str());
    return names;
}

// Keys with a modifier, as all three texts write them: Ctrl+C, Ctrl+Alt+C, Ctrl+\, Ctrl+].
const std::regex kModifiedKey(
    R"((?:Ctrl|Alt|Shift)(?:\+(?:Ctrl|Alt|Shift))*\+(?:[A-Za-z0-9]+|\\|\]))");
const std::regex kOption(R"((?:^|[\s`])(--?[A-Za-z][a-z-]*))");

class Agreement : public ::testing::Test {
  protected:
    std::string help_ = HelpText();
    std::string man_ = ManText();
    std::string readme_ = FileText(FAKECMD_README);

    void SetUp() override {
        ASSERT_NE(help_, "");
        ASSERT_NE(man_, "");
        ASSERT_NE(readme_, "");
    }
};

TEST_F(Agreement, OnTheOptions) {
    const Names help = Matches(Section(help_, "Options:", "\n"), kOption, 1);
    // The man page's options are the tags of its OPTIONS list, the lines after each .TP.
    const Names man =
        Matches(Section(man_, ".SH OPTIONS", ".SH"), std::regex(R"(\.TP\n\.BR? ([^\n]*))"), 1);
    Names manOptions;
    for (const std::string& tag : man)
        for (const std::string& option : Matches(tag, kOption, 1)) manOptions.insert(option);
    const Names readme =
        Matches(Section(readme_, "## Options", "## "), std::regex("`fakecmd (--?[A-Za-z-]+)`"), 1);
    EXPECT_FALSE(help.empty());
    EXPECT_EQ(help, manOptions);
    EXPECT_EQ(help, readme);
}

TEST_F(Agreement, OnTheKeysThatEndIt) {
    const Names help = Matches(Paragraph(help_, "To end it"), kModifiedKey);
    const Names man = Matches(Section(man_, ".SH ENDING IT", ".SH"), kModifiedKey);
    const Names readme = Matches(Section(readme_, "## How it ends", "## "), kModifiedKey);
    EXPECT_TRUE(help.count("Ctrl+C")) << "the help names no Ctrl+C";
    EXPECT_EQ(help, man);
    EXPECT_EQ(help, readme);
    // The quick start names the first of them, and its key table the break keys.
    const Names quickStart = Matches(Section(readme_, "## Quick start", "## "), kModifiedKey);
    EXPECT_TRUE(quickStart.count("Ctrl+C"));
    const std::string keys = Section(readme_, "## Keys", "## ");
    const Names breakRow = Matches(Line(keys, "| Ctrl+C"), kModifiedKey);
    for (const std::string& key : breakRow) EXPECT_TRUE(help.count(key)) << key;
}

TEST_F(Agreement, OnTheEditingKeys) {
    const std::string manEditor = Section(man_, ".SH LINE EDITOR", ".SH");
    Names man;
    for (const std::string& tag :
         Matches(manEditor, std::regex(R"(\.TP(?: \d+)?\n\.BR? ([^\n]*))"), 1))
        for (const std::string& key : Matches(tag, std::regex(R"([A-Za-z][A-Za-z+]*)")))
            man.insert(key);
    // The README's key table, less the break row the end's test compares.
    const std::string keys = Section(readme_, "## Keys", "## ");
    Names readme;
    for (const std::string& cell : Matches(keys, std::regex(R"(\n\| ([^|]+) \|)"), 1))
        for (const std::string& key : Matches(cell, std::regex(R"([A-Za-z][A-Za-z+]*)")))
            readme.insert(key);
    readme.erase("Key");
    for (const std::string& key : Matches(Line(keys, "| Ctrl+C"), kModifiedKey)) readme.erase(key);
    EXPECT_FALSE(man.empty());
    EXPECT_EQ(man, readme);

    // The old editor's control keys, named in one sentence in each.
    const Names manOld =
        Matches(Sentence(manEditor, "The control keys of the old editor"), kModifiedKey);
    const Names readmeOld = Matches(Sentence(keys, "The old control keys"), kModifiedKey);
    EXPECT_FALSE(manOld.empty());
    EXPECT_EQ(manOld, readmeOld);
}

}  // namespace
