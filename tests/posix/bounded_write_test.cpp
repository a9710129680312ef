// Writes for the ends: all bytes to a reader that takes them, a bounded give-up on one that
// takes nothing or is gone, and the descriptor's flags as they were, since the shell shares them.
#include "hosts/posix/bounded_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/support/case_name.h"

namespace hosts::posix {
namespace {

enum class Reader { Reads, Stalled, Gone };

struct WriteCase {
    const char* name;
    Reader reader;
    std::size_t length;
    bool allWritten;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundedWrite : public ::testing::TestWithParam<WriteCase> {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds_), 0);
        previous_ = ::signal(SIGPIPE, SIG_IGN);  // a gone reader: EPIPE instead of the signal
    }
    void TearDown() override {
        ::signal(SIGPIPE, previous_);
        if (fds_[0] >= 0) close(fds_[0]);
        close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
    sighandler_t previous_ = SIG_DFL;
};

TEST_P(BoundedWrite, WritesWhatTheReaderTakesAndKeepsTheFlags) {
    const WriteCase c = GetParam();
    const int capacity = fcntl(fds_[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    if (c.reader == Reader::Gone) {
        close(fds_[0]);
        fds_[0] = -1;
    }
    const std::size_t length = c.reader == Reader::Stalled ? capacity + c.length : c.length;
    const std::string bytes(length, 'x');
    const int flags = fcntl(fds_[1], F_GETFL);
    EXPECT_EQ(WriteWithin(fds_[1], bytes.data(), bytes.size(), 50), c.allWritten);
    EXPECT_EQ(fcntl(fds_[1], F_GETFL), flags);
    if (c.reader == Reader::Reads) {
        std::string got(length, '\0');
        EXPECT_EQ(read(fds_[0], got.data(), got.size()), static_cast<ssize_t>(length));
        EXPECT_EQ(got, bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(BoundedWrite, BoundedWrite,
                         ::testing::Values(WriteCase{"ReaderWithRoom", Reader::Reads, 1000, true},
                                           WriteCase{"StalledReader", Reader::Stalled, 1, false},
                                           WriteCase{"GoneReader", Reader::Gone, 10, false}),
                         support::CaseName);

}  // namespace
}  // namespace hosts::posix
