// The standard streams, each case in a child process of its own, since it changes descriptors
// 0 to 2 or ends by a signal: closed streams opened on /dev/null, the terminal kept above them,
// and the redirected output's buffer, whose bytes come out whole and in order.
#include "hosts/posix/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "hosts/posix/restore.h"
#include "hosts/posix/signals.h"
#include "hosts/posix/terminal.h"
#include "terminal/capabilities.h"
#include "tests/support/case_name.h"

namespace hosts::posix {
namespace {

// Runs `body` in a child; its result is the child's exit status (0: all well), or 128 + the
// signal that ended it.
int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit none{0, 0};  // a fatal signal leaves no core file behind
        setrlimit(RLIMIT_CORE, &none);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Target(int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Bytes that show any reordering or loss.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return bytes;
}

class TempFile {
  public:
    TempFile() {
        std::string pattern = std::filesystem::temp_directory_path() / "fakecmd-streams-XXXXXX";
        fd_ = mkstemp(pattern.data());
        path_ = pattern;
    }
    ~TempFile() {
        close(fd_);
        std::filesystem::remove(path_);
    }
    int fd() const { return fd_; }
    std::string bytes() const { return ReadAll(path_); }

  private:
    int fd_;
    std::string path_;
};

// ---- Closed streams ---------------------------------------------------------------------------

struct ClosedCase {
    const char* name;
    std::bitset<3> closed;  // bit N: descriptor N is closed before the call
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedStreams : public ::testing::TestWithParam<ClosedCase> {};

// Each standard stream starts on a file of its own, so that one that is kept differs from
// /dev/null and the test does not depend on the streams it was started with.
TEST_P(ClosedStreams, AreOpenedOnDevNullAndTheOthersKept) {
    const ClosedCase c = GetParam();
    TempFile files[3];
    const int status = InChild([&] {
        // Started with a standard stream closed, a file may have taken its number: copy them all
        // above 2 first.
        int above[3];
        for (int fd = 0; fd < 3; ++fd) above[fd] = fcntl(files[fd].fd(), F_DUPFD, 3);
        std::string before[3];
        for (int fd = 0; fd < 3; ++fd) {
            if (above[fd] < 0 || dup2(above[fd], fd) != fd) return 2;
            close(above[fd]);
            before[fd] = Target(fd);
        }
        for (int fd = 0; fd < 3; ++fd)
            if (c.closed[fd]) close(fd);
        OpenClosedStandardStreams();
        for (int fd = 0; fd < 3; ++fd)
            if (Target(fd) != (c.closed[fd] ? "/dev/null" : before[fd])) return 10 + fd;
        return 0;
    });
    EXPECT_EQ(status, 0) << (status >= 10
                                 ? "descriptor " + std::to_string(status - 10) + " is wrong"
                                 : "cannot set up the streams");
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStreams,
                         ::testing::Values(ClosedCase{"Input", 0b001}, ClosedCase{"Output", 0b010},
                                           ClosedCase{"Error", 0b100},
                                           ClosedCase{"InputAndOutput", 0b011},
                                           ClosedCase{"All", 0b111}),
                         support::CaseName);

// The controlling terminal never takes the number of a closed standard stream, where it would
// pass for a redirected one.
TEST(StreamsTerminal, IsOpenedAboveTheStandardStreams) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int status = InChild([&] {
        if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) return 2;
        close(slave);
        close(master);
        for (int fd = 0; fd < 3; ++fd) close(fd);
        const Terminal terminal;
        if (terminal.outputIsTerminal() || terminal.keyboardFd() != -1) return 3;
        return terminal.screenFd() > 2 ? 0 : 4;
    });
    close(master);
    close(slave);
    EXPECT_EQ(status, 0);
}

// ---- The redirected output --------------------------------------------------------------------

// Written in pieces of every size, more than a buffer holds: a full buffer goes out, the rest
// waits for the flush, and then the file holds every byte in order.
TEST(StreamsOutput, KeepsBytesAndOrderAcrossFullBuffers) {
    TempFile file;
    const std::string bytes = Pattern(200'000);
    const int status = InChild([&] {
        dup2(file.fd(), STDOUT_FILENO);
        for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece % 997 + 1)
            WriteOutput(std::string_view(bytes).substr(at, piece));
        const off_t beforeFlush = lseek(STDOUT_FILENO, 0, SEEK_CUR);
        if (beforeFlush <= 0 || beforeFlush >= static_cast<off_t>(bytes.size())) return 2;
        FlushOutput();
        return 0;
    });
    EXPECT_EQ(status, 0) << "not buffered";
    EXPECT_TRUE(file.bytes() == bytes) << file.bytes().size() << " bytes of " << bytes.size();
}

class StreamsSignalEnd : public ::testing::TestWithParam<int> {};

// An end by a signal writes out what the buffer held, then dies by that signal.
TEST_P(StreamsSignalEnd, WritesOutTheBufferAndDiesByTheSignal) {
    const int sig = GetParam();
    TempFile file;
    const std::string bytes = Pattern(10'000);
    const int status = InChild([&] {
        dup2(file.fd(), STDOUT_FILENO);
        RecordTerminal({}, -1, terminal::Capabilities{});
        InstallSignalHandlers();
        WriteOutput(bytes);
        raise(sig);
        return 1;
    });
    EXPECT_EQ(status, 128 + sig);
    EXPECT_TRUE(file.bytes() == bytes) << file.bytes().size() << " bytes of " << bytes.size();
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamsSignalEnd,
                         ::testing::Values(SIGTERM, SIGHUP, SIGSEGV, SIGUSR1, SIGRTMIN + 3),
                         [](const auto& caseInfo) { return std::to_string(caseInfo.param); });

}  // namespace
}  // namespace hosts::posix
