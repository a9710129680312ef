// Keys through the real keyboard and decoder: terminal replies arriving among typed keys, and the
// Insert and Delete keys of st, which its terminfo entry and the built-in tables read in both
// keypad modes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <string_view>

#include "../cannot_run.h"
#include "harness.h"

namespace e2e {
namespace {

bool EntryInstalled(const std::string& name) {
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        struct stat st {};
        if (stat((std::string(dir) + "/" + name[0] + "/" + name).c_str(), &st) == 0) return true;
    }
    return false;
}

struct Case {
    const char* what;
    std::string term;
    std::string bytes;
    std::string row;  // the prompt's row afterwards
};

TEST(KeyInput, RepliesVanishAndStKeysEdit) {
    const Case cases[] = {
        {"OSC and DCS replies among the keys", "xterm-256color",
         "a\x1b]11;rgb:0000/0000/aaaa\x07"
         "b\x1bP1$r0;1m\x1b\\"
         "c\x1b]10;?\x1b\\",
         "C:\\>abc"},
        {"st Delete, keypad local", "st-256color", "abc\x1b[D\x1b[D\x1b[P", "C:\\>ac"},
        {"st Delete, keypad transmit", "st-256color", "abc\x1bOD\x1bOD\x1b[3~", "C:\\>ac"},
        {"st Insert, keypad local", "st-256color", "abc\x1b[D\x1b[D\x1b[D\x1b[4hx", "C:\\>xabc"},
        {"st Insert, keypad transmit", "st-256color", "abc\x1bOD\x1bOD\x1bOD\x1b[2~x", "C:\\>xabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!EntryInstalled(c.term)) {
            test_support::CaseCannotRun("no terminfo entry for " + c.term +
                                        " (install ncurses-term)");
            continue;
        }
        Options options;
        options.env = {"TERM=" + c.term};
        Session s(options);
        s.type(c.bytes);
        s.waitUntil([&] { return s.row(1) == c.row; }, 5000);
        EXPECT_EQ(s.row(1), c.row) << s.screenText();
    }
}

}  // namespace
}  // namespace e2e
