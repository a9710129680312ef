// The scratch file's channel on Windows: what Windows answers becomes the same run-time error as
// the same kind of fault on Linux, through the host's table of errors and the channel's.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/channel.h"
#include "console/failure.h"
#include "console/messages.h"
#include "hosts/windows/files.h"
#include "tests/windows/scratch_directory.h"

namespace console {
namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "JUNK.FIL";

class WindowsChannelErrors : public support::ScratchDirectoryTest {
  protected:
    // The run-time error that opening and closing channel 1 on JUNK.FIL raises, or 0.
    static int FailureOfAStep() {
        hosts::windows::WindowsFiles files;
        ChannelTable channels{files};
        try {
            channels.open(Text(kName), 1);
            channels.close(1);
        } catch (const RunTimeFailure& failure) {
            return failure.number;
        }
        return 0;
    }
};

TEST_F(WindowsChannelErrors, AreTheLinuxOnes) {
    struct Case {
        const char* what;
        std::function<void()> make;
        int failure;
    };
    HANDLE held = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"nothing there: created", [] {}, 0},
        {"a directory", [] { fs::create_directory(kName); }, kPathFileAccessError},
        {"read-only",
         [] {
             std::ofstream{kName};
             SetFileAttributesW(fs::path(kName).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         kPathFileAccessError},
        {"someone's file", [] { std::ofstream(kName) << "letter"; }, kPathFileAccessError},
        {"held by another program without sharing",
         [&] {
             std::ofstream{kName};
             held = CreateFileW(fs::path(kName).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
         },
         kPermissionDenied},
    };
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(FailureOfAStep(), c.failure) << c.what;
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        SetFileAttributesW(fs::path(kName).c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(kName);
    }
}

}  // namespace
}  // namespace console
