// Disk work: one DiskTouch step of the fake format (a writing one and a waiting one) against two
// bare loops on the same file, on the working directory's file system and on a tmpfs:
//   - the same calls the step makes (bench/bare_steps.h): getcwd, the pin with O_PATH and its
//     checks, the reopen through /proc/self/fd, lseek + ftruncate, the write of the line end
//     on a writing step, fsync, close;
//   - the least a program must do for the same effect: open(O_TRUNC), the write on a writing
//     step, fsync, close.
// Both loops run the counted wait of 150 passes on a waiting step, as the step does.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/bare_steps.h"
#include "bench/figures.h"
#include "bench/results.h"
#include "hosts/posix/file_system.h"
#include "hosts/posix/files.h"
#include "prompt/prompt.h"
#include "tests/support/fake_host.h"

namespace {

constexpr float kWritingValue = 4;  // a multiple of 4: the step writes a line end
constexpr float kWaitingValue = 1;  // otherwise it waits

struct Place {
    std::string name;  // "cwd" or "tmpfs"
    std::string fileSystem;
    std::filesystem::path directory;
};

// Makes `directory` current for one benchmark, and the old one current again afterwards.
class InDirectory {
  public:
    explicit InDirectory(const std::filesystem::path& directory)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~InDirectory() { std::filesystem::current_path(previous_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

void BM_DiskTouch(benchmark::State& state, const Place& place, bool writing) {
    InDirectory here(place.directory);
    const float value = writing ? kWritingValue : kWaitingValue;
    prompt::DiskTouch(value);  // creates JUNK.FIL
    for (auto _ : state) prompt::DiskTouch(value);
}

void BM_BareLoop(benchmark::State& state, const Place& place, bool writing) {
    InDirectory here(place.directory);
    prompt::DiskTouch(writing ? kWritingValue : kWaitingValue);
    for (auto _ : state) bench::SameCallsStep(writing);
}

void BM_MinimalLoop(benchmark::State& state, const Place& place, bool writing) {
    InDirectory here(place.directory);
    prompt::DiskTouch(writing ? kWritingValue : kWaitingValue);
    for (auto _ : state) bench::MinimalStep(writing);
}

std::string Name(const char* what, const Place& place, bool writing) {
    return std::string(what) + "/" + place.name + "/" + (writing ? "writing" : "waiting");
}

// A fresh directory under `parent`; empty path when none can be made.
std::filesystem::path FreshDirectory(const std::filesystem::path& parent) {
    std::string pattern = (parent / "fakecmd-disk-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

bool IsTmpfs(const std::filesystem::path& path) {
    struct statfs fs;
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

std::string FileSystemOf(const std::filesystem::path& path) {
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return "?";
    switch (fs.f_type) {
        case TMPFS_MAGIC:
            return "tmpfs";
        case EXT4_SUPER_MAGIC:
            return "ext4";
        case BTRFS_SUPER_MAGIC:
            return "btrfs";
        case XFS_SUPER_MAGIC:
            return "xfs";
        case OVERLAYFS_SUPER_MAGIC:
            return "overlay";
        default: {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(fs.f_type));
            return hex;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The step's file calls are the console's: the Linux program's, on a console of its own.
    const hosts::posix::LinuxFileSystem fileSystem;
    hosts::posix::PosixFiles files{fileSystem};
    console::FakeConsole fake(80, 25, &files);
    std::vector<Place> places;
    const std::filesystem::path here = FreshDirectory(std::filesystem::current_path());
    if (here.empty()) {
        std::fprintf(stderr, "cannot make a directory in the working directory\n");
        return 1;
    }
    places.push_back({"cwd", FileSystemOf(here), here});
    std::filesystem::path shm;
    if (IsTmpfs("/dev/shm")) shm = FreshDirectory("/dev/shm");
    if (!shm.empty())
        places.push_back({"tmpfs", "tmpfs", shm});
    else
        std::printf("no tmpfs at /dev/shm: the tmpfs rows are skipped\n");

    for (const Place& place : places) {
        for (bool writing : {true, false}) {
            benchmark::RegisterBenchmark(Name("DiskTouch", place, writing).c_str(), BM_DiskTouch,
                                         place, writing)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(Name("BareLoop", place, writing).c_str(), BM_BareLoop,
                                         place, writing)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(Name("MinimalLoop", place, writing).c_str(),
                                         BM_MinimalLoop, place, writing)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    bench::KeepingReporter reporter;
    bench::RunBenchmarks(
        argc, argv,
        {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
         "--benchmark_min_time=0.2"},
        reporter);

    std::printf(
        "\nOne DiskTouch step against the same calls and against the minimal\n"
        "open(O_TRUNC)/write/fsync/close, in bare loops (median of the repetitions, real "
        "time)\n\n");
    std::printf("%-16s %-8s %10s %10s %10s %9s %9s\n", "file system", "step", "touch us", "same us",
                "minimal us", "/ same", "/ minimal");
    for (const Place& place : places) {
        for (bool writing : {true, false}) {
            const bench::Measured* touch = reporter.find(Name("DiskTouch", place, writing));
            const bench::Measured* bare = reporter.find(Name("BareLoop", place, writing));
            const bench::Measured* least = reporter.find(Name("MinimalLoop", place, writing));
            if (!touch || !bare || !least) continue;
            std::printf("%-16s %-8s %10.2f %10.2f %10.2f %9.3f %9.3f\n",
                        (place.name + "-" + place.fileSystem).c_str(),
                        writing ? "writing" : "waiting", touch->median() * 1e6,
                        bare->median() * 1e6, least->median() * 1e6,
                        touch->median() / bare->median(), touch->median() / least->median());
        }
    }
    std::printf("goal: the step <= 1.10 x the same calls\n\n");
    for (const Place& place : places) {
        const std::string at = "disk_touch." + place.name;
        bench::PrintWord(at + ".file_system", place.fileSystem);
        for (bool writing : {true, false}) {
            const bench::Measured* touch = reporter.find(Name("DiskTouch", place, writing));
            const bench::Measured* bare = reporter.find(Name("BareLoop", place, writing));
            const bench::Measured* least = reporter.find(Name("MinimalLoop", place, writing));
            if (!touch || !bare || !least) continue;
            const std::string step = at + (writing ? ".writing" : ".waiting");
            bench::PrintFigure(step + "_us", touch->median() * 1e6, 2, "us");
            bench::PrintFigure(step + "_same_us", bare->median() * 1e6, 2, "us");
            bench::PrintFigure(step + "_minimal_us", least->median() * 1e6, 2, "us");
            bench::PrintFigure(step + "_over_same", touch->median() / bare->median(), 2, "x",
                               {"<=", 1.10});
            bench::PrintFigure(step + "_over_minimal", touch->median() / least->median(), 2, "x");
        }
    }
    for (const Place& place : places) std::filesystem::remove_all(place.directory);
    return 0;
}
