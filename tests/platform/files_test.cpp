/*
 * Checks opening for writing, cutting, syncing and closing against real files on disk. The fixture
 * gives each test a fresh temporary directory holding one file. One test writes at the start of
 * the file and cuts off the rest; the other closes through CloseOpenFilesFromSignal and probes the
 * descriptor numbers with fcntl.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "files_test.XXXXXX").string();
        // mkdtemp fills in the X's in place, so afterwards pattern names the real directory.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        file_ = fs::path(pattern) / "JUNK.FIL";
        // The length matters: with 5 of 1000 bytes overwritten, a missing cut would leave 995 x's
        // behind "hello".
        std::ofstream(file_, std::ios::binary) << std::string(1000, 'x');
    }
    void TearDown() override { fs::remove_all(file_.parent_path()); }

    std::string Contents() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path file_;
};

bool IsOpen(int fd) {
    // EBADF is the one failure that means closed; errno is looked at only when fcntl returned -1.
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

TEST_F(FilesTest, CutRemovesOnlyWhatFollowsThePosition) {
    OpenResult opened = OpenForWriting(file_.c_str());
    ASSERT_EQ(opened.error, 0);
    WriteResult written = WriteOnce(opened.fd, "hello", 5);
    EXPECT_EQ(written.count, 5u);
    EXPECT_EQ(CutAtCurrentPosition(opened.fd), 0);
    EXPECT_EQ(Sync(opened.fd), 0);
    EXPECT_EQ(Close(opened.fd), 0);
    EXPECT_EQ(Contents(), "hello");
}

TEST_F(FilesTest, SignalCloseTakesOnlyTheDescriptorsOpenedHere) {
    int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    OpenResult opened = OpenForWriting(file_.c_str());
    ASSERT_EQ(opened.error, 0);
    CloseOpenFilesFromSignal();
    EXPECT_FALSE(IsOpen(opened.fd));
    EXPECT_TRUE(IsOpen(other));
    ::close(other);

    // A descriptor closed the ordinary way has left the registry: a later signal close must not
    // take the number when something else reuses it.
    opened = OpenForWriting(file_.c_str());
    ASSERT_EQ(opened.error, 0);
    EXPECT_EQ(Close(opened.fd), 0);
    int reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // open takes the lowest free number, so the one just closed comes back.
    ASSERT_EQ(reused, opened.fd);
    CloseOpenFilesFromSignal();
    EXPECT_TRUE(IsOpen(reused));
    ::close(reused);
}

}  // namespace
}  // namespace platform
