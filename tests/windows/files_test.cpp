// The scratch file's calls on Windows, on the file system Wine gives the test: only a regular
// file with one name, writable and holding no more than a format step leaves, is opened for
// writing; whatever else stands at the name is left as it was.
#include "hosts/windows/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/windows/scratch_directory.h"

namespace hosts::windows {
namespace {

using console::OpenResult;

namespace fs = std::filesystem;

constexpr char kName[] = "JUNK.FIL";

class WindowsFileCalls : public support::ScratchDirectoryTest {
  protected:
    WindowsFiles files_;

    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(WindowsFileCalls, OpensWhatAFormatStepLeavesAndCutsIt) {
    for (const std::string leaves : {"", "\r\n"}) {
        Write(kName, leaves);
        OpenResult opened = files_.openForWriting(kName);
        ASSERT_EQ(opened.error, 0) << "holding " << leaves.size() << " bytes";
        EXPECT_EQ(files_.cutAtCurrentPosition(opened.fd), 0);
        EXPECT_EQ(files_.writeOnce(opened.fd, "\r\n", 2).count, 2u);
        EXPECT_EQ(files_.sync(opened.fd), 0);
        EXPECT_EQ(files_.close(opened.fd), 0);
        EXPECT_EQ(Contents(kName), "\r\n");
    }
}

TEST_F(WindowsFileCalls, RefusesAnythingElseAndLeavesItAsItWas) {
    struct Case {
        const char* what;
        void (*make)();
        int error;
    };
    const Case cases[] = {
        {"nothing there", [] {}, ENOENT},
        {"someone's text", [] { Write(kName, "letter"); }, ENOTEMPTY},
        {"three bytes", [] { Write(kName, "\r\n\r"); }, ENOTEMPTY},
        {"read-only",
         [] {
             Write(kName, "");
             SetFileAttributesW(fs::path(kName).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         EACCES},
        {"a second name of another file",
         [] {
             Write("victim", "\r\n");
             CreateHardLinkW(fs::path(kName).c_str(), L"victim", nullptr);
         },
         EMLINK},
    };
    for (const Case& c : cases) {
        c.make();
        const bool present = fs::exists(kName);
        const std::string before = present ? Contents(kName) : "";
        OpenResult opened = files_.openForWriting(kName);
        EXPECT_EQ(opened.error, c.error) << c.what;
        EXPECT_EQ(opened.fd, -1) << c.what;
        EXPECT_EQ(fs::exists(kName), present) << c.what;
        if (present) {
            EXPECT_EQ(Contents(kName), before) << c.what;
        }
        SetFileAttributesW(fs::path(kName).c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove(kName);
        fs::remove("victim");
    }
}

TEST_F(WindowsFileCalls, RefusesADirectory) {
    fs::create_directory(kName);
    OpenResult opened = files_.openForWriting(kName);
    EXPECT_NE(opened.error, 0);
    EXPECT_NE(opened.error, ENOENT);  // that would have the channel create the file
    EXPECT_TRUE(fs::is_directory(kName));
}

// Another program holding the file without sharing it: the same report as a lock on Linux.
TEST_F(WindowsFileCalls, ASharingViolationIsABusyFile) {
    Write(kName, "");
    HANDLE held = CreateFileW(fs::path(kName).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files_.openForWriting(kName).error, EBUSY);
    CloseHandle(held);
}

TEST_F(WindowsFileCalls, CreateNeverReplaces) {
    EXPECT_EQ(files_.createExclusive(kName), 0);
    EXPECT_EQ(Contents(kName), "");
    Write(kName, "letter");
    EXPECT_EQ(files_.createExclusive(kName), EEXIST);
    EXPECT_EQ(Contents(kName), "letter");
}

// The end from outside closes what is open: the file is free for anyone afterwards, and the
// number no longer reaches it.
TEST_F(WindowsFileCalls, TheEndFromOutsideClosesTheOpenFiles) {
    Write(kName, "");
    OpenResult opened = files_.openForWriting(kName);
    ASSERT_EQ(opened.error, 0);
    CloseOpenFilesFromSignal();
    EXPECT_NE(files_.writeOnce(opened.fd, "x", 1).error, 0);
    HANDLE alone = CreateFileW(fs::path(kName).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE);
    CloseHandle(alone);
    EXPECT_EQ(Contents(kName), "");
}

}  // namespace
}  // namespace hosts::windows
