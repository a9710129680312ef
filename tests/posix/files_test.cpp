/*
 * Checks how a file is opened for writing, cut, emptied, synced and closed through PosixFiles, and
 * how CloseOpenFilesFromSignal closes what is still open. The tests work on one small file in a
 * temporary directory of their own, created before a test and removed after it. They judge results
 * by the bytes read back by name, by the error returned, and by which descriptor numbers are still
 * in use. The signal close shares a registry of descriptors with the opening and closing calls, so
 * the order of those calls matters.
 */
#include "hosts/posix/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace hosts::posix {
namespace {

using console::OpenResult;
using console::WriteResult;

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real directory name.
        std::string pattern = (fs::temp_directory_path() / "files_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        file_ = fs::path(pattern) / "JUNK.FIL";
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(file_, std::ios::binary) << "\r\n";  // what a writing step leaves
    }
    void TearDown() override { fs::remove_all(file_.parent_path()); }

    std::string Contents() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path file_;
    // Must stay declared before files_, which is initialised from it: members are constructed in
    // declaration order.
    const LinuxFileSystem fileSystem_;
    PosixFiles files_{fileSystem_};
};

// F_GETFD changes nothing and fails with EBADF when the number is not an open descriptor; another
// error still counts as open.
bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

TEST_F(FilesTest, CutRemovesOnlyWhatFollowsThePosition) {
    OpenResult opened = files_.openForWriting(file_.c_str());
    ASSERT_EQ(opened.error, 0);
    // Five bytes go over the two of CR LF, so the position is 5 and the cut there must keep the
    // whole word.
    WriteResult written = files_.writeOnce(opened.fd, "hello", 5);
    EXPECT_EQ(written.count, 5u);
    EXPECT_EQ(files_.cutAtCurrentPosition(opened.fd), 0);
    EXPECT_EQ(files_.sync(opened.fd), 0);
    EXPECT_EQ(files_.close(opened.fd), 0);
    EXPECT_EQ(Contents(), "hello");
}

TEST_F(FilesTest, SignalCloseTakesOnlyTheDescriptorsOpenedHere) {
    // Opened directly, not through files_, so the signal close must leave it alone.
    int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    OpenResult opened = files_.openForWriting(file_.c_str());
    ASSERT_EQ(opened.error, 0);
    CloseOpenFilesFromSignal();
    EXPECT_FALSE(IsOpen(opened.fd));
    EXPECT_TRUE(IsOpen(other));
    ::close(other);

    // A descriptor closed the ordinary way has left the registry: a later signal close must not
    // take the number when something else reuses it.
    opened = files_.openForWriting(file_.c_str());
    ASSERT_EQ(opened.error, 0);
    EXPECT_EQ(files_.close(opened.fd), 0);
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Puts another file on exactly the number just closed. dup3 fails with EINVAL when both
    // numbers are equal, so null must have received a different one.
    int reused = ::dup3(null, opened.fd, O_CLOEXEC);
    ::close(null);
    ASSERT_EQ(reused, opened.fd);
    CloseOpenFilesFromSignal();
    EXPECT_TRUE(IsOpen(reused));
    ::close(reused);
}

// Whatever stands at the name, only a checked regular file with one name is opened for writing;
// the refusal says why, and nothing is left open.
TEST_F(FilesTest, RefusesEverythingButAPlainFileWithOneName) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path& file, const fs::path& dir)> setUp;
        int error;
    };
    const Case cases[] = {
        {"hard link",
         [](const fs::path& file, const fs::path& dir) {
             return ::link(file.c_str(), (dir / "OTHER").c_str()) == 0;
         },
         EMLINK},
        {"symbolic link",
         [](const fs::path& file, const fs::path& dir) {
             // The link's relative target resolves in its own directory, so it leads to a real
             // regular file and only the link itself can be the reason for refusal.
             fs::rename(file, dir / "TARGET");
             return ::symlink("TARGET", file.c_str()) == 0;
         },
         ELOOP},
        {"fifo",
         [](const fs::path& file, const fs::path&) {  // an open for writing would block
             fs::remove(file);
             return ::mkfifo(file.c_str(), 0666) == 0;
         },
         ENXIO},
        {"directory",
         [](const fs::path& file, const fs::path&) {
             fs::remove(file);
             return fs::create_directory(file);
         },
         EISDIR},
        {"no write bits",
         [](const fs::path& file, const fs::path&) { return ::chmod(file.c_str(), 0444) == 0; },
         EACCES},
        {"absent", [](const fs::path& file, const fs::path&) { return fs::remove(file); }, ENOENT},
        // Anything but nothing or one CR LF is someone's file, not what a format step left.
        {"someone's notes",
         [](const fs::path& file, const fs::path&) {
             return bool(std::ofstream(file, std::ios::binary) << "16 bytes of note");
         },
         ENOTEMPTY},
        {"two other bytes",
         [](const fs::path& file, const fs::path&) {
             // As long as CR LF but in the wrong order, so the length alone cannot decide.
             return bool(std::ofstream(file, std::ios::binary) << "\n\r");
         },
         ENOTEMPTY},
        {"a lone CR",
         [](const fs::path& file, const fs::path&) {
             return bool(std::ofstream(file, std::ios::binary) << "\r");
         },
         ENOTEMPTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = file_.parent_path();
        // Clears what the case before left: a fifo still at the name would block the write of
        // "keep", and a symbolic link would send it to the target.
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        // Four bytes that are not CR LF, yet the hard link and the file without write bits expect
        // EMLINK and EACCES: those refusals take precedence over ENOTEMPTY.
        std::ofstream(file_, std::ios::binary) << "keep";
        ASSERT_TRUE(c.setUp(file_, dir));
        // open returns the lowest free number. If this gives 5 and the refused open leaks a
        // descriptor, that one takes 5 and the next open gets a higher number.
        int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        OpenResult opened = files_.openForWriting(file_.c_str());
        EXPECT_EQ(opened.error, c.error);
        EXPECT_EQ(opened.fd, -1);
        int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(next, lowestFree) << "a descriptor was left open";
        ::close(next);
    }
}

TEST_F(FilesTest, EmptyCutsEverythingAndGoesBackToTheStart) {
    OpenResult opened = files_.openForWriting(file_.c_str());
    ASSERT_EQ(opened.error, 0);
    // Moves the position to 1, so emptying has something to rewind: without the cut the file would
    // end as CR and "ok", and without the rewind as a zero byte and "ok".
    ASSERT_EQ(files_.writeOnce(opened.fd, "\r", 1).count, 1u);
    EXPECT_EQ(files_.empty(opened.fd), 0);
    ASSERT_EQ(files_.writeOnce(opened.fd, "ok", 2).count, 2u);
    EXPECT_EQ(files_.close(opened.fd), 0);
    EXPECT_EQ(Contents(), "ok");
}

}  // namespace
}  // namespace hosts::posix
