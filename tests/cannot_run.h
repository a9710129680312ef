// A test that this machine cannot run (a program or terminfo entry missing, no root, no private
// mounts): outside CI it is skipped, saying why and what to install; where the environment
// variable CI is set it fails, since a skip there would pass for a pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace test_support {

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// For one case of a table that cannot run: a failure in CI, else a line saying it is skipped.
// The test goes on with its other cases.
inline void CaseCannotRun(const std::string& why) {
    if (InCi()) {
        ADD_FAILURE() << "cannot run, and CI is set: " << why;
    } else {
        std::cout << why << "; case skipped\n";
    }
}

}  // namespace test_support

// Ends the test: skipped with `message` (streamed), or failed where CI is set.
#define CANNOT_RUN(message)                                                                   \
    do {                                                                                      \
        if (::test_support::InCi()) GTEST_FAIL() << "cannot run, and CI is set: " << message; \
        GTEST_SKIP() << message;                                                              \
    } while (false)
