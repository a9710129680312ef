// Each test in a fresh directory of its own, made the current one: the scratch file's calls take
// the name in the current directory, as the channel gives it. What a test leaves read-only there
// is made writable again, so that the directory can go.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace support {

class ScratchDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("fakecmd-" + std::string(test->test_suite_name()) + "-" +
                std::to_string(GetCurrentProcessId()) + "-" + test->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(before_);
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(dir_);
    }

  private:
    std::filesystem::path dir_, before_;
};

}  // namespace support
