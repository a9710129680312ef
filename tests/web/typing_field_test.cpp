// What the page's text field typed into the line: its backspace takes back only characters
// that reached the line.
#include "hosts/web/typing_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/case_name.h"

namespace hosts::web {
namespace {

// One thing that happens to the field: it types a character queued as key `key` (or one the PC
// lacks), takes one back (and the program gets a Backspace or not), the editor refuses the
// last `count` characters read with every key below `unread` read, or the line goes on from
// elsewhere.
struct Step {
    enum Kind { Typed, Lacking, TakeBack, Refused, Forget } kind;
    TypingField::KeyNumber key = 0;  // Typed: its key; Refused: the first unread key
    bool backspace = false;          // TakeBack: whether the program gets a Backspace
    std::size_t count = 0;           // Refused
};

Step typed(TypingField::KeyNumber key) {
    return {Step::Typed, key};
}
Step lacking() {
    return {Step::Lacking};
}
Step takeBack(bool backspace) {
    return {Step::TakeBack, 0, backspace};
}
Step refused(std::size_t count, TypingField::KeyNumber unread) {
    return {Step::Refused, unread, false, count};
}
Step forget() {
    return {Step::Forget};
}

struct FieldCase {
    const char* name;
    std::vector<Step> steps;
};

const FieldCase kCases[] = {
    {"EachCharacterTypedIsTakenBackByABackspaceAndNoMore",
     {typed(0), typed(1), takeBack(true), takeBack(true), takeBack(false)}},
    {"ACharacterThePcLacksNeverReachedTheLine",
     {typed(0), lacking(), takeBack(false), takeBack(true)}},
    {"CharactersRefusedOnAFullLineAreNotInIt",
     {typed(0), typed(1), typed(2), refused(2, 3), takeBack(false), takeBack(false),
      takeBack(true)}},
    {"ARefusalIsOfCharactersReadNotOfThoseStillQueued",
     {typed(0), typed(1), typed(2), refused(1, 2), takeBack(true), takeBack(false),
      takeBack(true)}},
    {"ARefusalPassesOverTheCharactersThePcLacks",
     {typed(0), lacking(), typed(1), refused(2, 2), takeBack(false), takeBack(false),
      takeBack(false)}},
    {"ARefusalOfMoreThanTheFieldTypedTouchesOnlyItsCharacters",
     {typed(5), refused(4, 6), typed(6), takeBack(true), takeBack(false), takeBack(false)}},
    {"AfterAnotherKeyTheFieldsCharactersAreNoLongerAtTheLineEnd",
     {typed(0), forget(), takeBack(false)}},
};

class TypingFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(TypingFieldTest, TakesBackOnlyWhatReachedTheLine) {
    TypingField field;
    int at = 0;
    for (const Step& step : GetParam().steps) {
        ++at;
        switch (step.kind) {
            case Step::Typed:
                field.typed(step.key);
                break;
            case Step::Lacking:
                field.typed(std::nullopt);
                break;
            case Step::TakeBack:
                EXPECT_EQ(field.takeBack(), step.backspace) << "step " << at;
                break;
            case Step::Refused:
                field.refused(step.count, step.key);
                break;
            case Step::Forget:
                field.forget();
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypingFieldTest, ::testing::ValuesIn(kCases), support::CaseName);

}  // namespace
}  // namespace hosts::web
