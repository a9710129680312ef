// The Windows edition with its standard input and output redirected to files: the output, line
// ends included, byte for byte the Linux program's on the same input. Only the address in a
// report differs between the two builds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "wine_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kRunMs = 120000;
const std::regex kAddress("at address [0-9A-F]{4}:[0-9A-F]{4}");

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Finished {
    std::string out;
    int status;
};

// Runs the program of `options` in a fresh directory on `input`, its output to a file.
Finished RunOn(Options options, const std::string& input) {
    const fs::path dir =
        fs::temp_directory_path() / ("fakecmd-wine-redir-" + std::to_string(getpid()) + "-" +
                                     fs::path(options.argv.back()).filename().string());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "in", std::ios::binary) << input;
    options.cwd = dir.string();
    options.stdinPath = "in";
    options.stdoutPath = "out";
    options.startWaitMs = 0;
    Finished run;
    {
        Session s(options);
        run.status = s.waitExit(kRunMs);
    }
    run.out = std::regex_replace(Contents(dir / "out"), kAddress, "at address ....:....");
    fs::remove_all(dir);
    return run;
}

class WindowsRedirected : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowsRedirected, WritesWhatTheLinuxProgramWrites) {
    const std::string input = GetParam();
    const Finished linux = RunOn(LinuxOptions(), input);
    const Finished windows = RunOn(WindowsOptions(), input);
    EXPECT_EQ(windows.status, 0);
    EXPECT_EQ(linux.status, 0);
    EXPECT_FALSE(linux.out.empty());
    EXPECT_EQ(windows.out, linux.out);
}

INSTANTIATE_TEST_SUITE_P(, WindowsRedirected,
                         ::testing::Values("",                             // at once the end
                                           "dir\r\ncls\r\nxyz\r\n",        // each answer
                                           "dir\ncls\n",                   // no line ends
                                           "  DiR  \r\x7f\x01\xe9\xff\r",  // odd bytes
                                           "dir\rab\x03more\r",            // the break
                                           "1,2\rformat\r"));              // the whole format

}  // namespace
}  // namespace e2e
