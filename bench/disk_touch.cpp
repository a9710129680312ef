// Disk work: one DiskTouch step of the fake format (a writing one and a waiting one) against a
// bare loop that makes the same system calls on the same file, on the working directory's file
// system and on a tmpfs. The bare loop is what the step cannot do without: getcwd, lstat, open,
// fstat, lseek + ftruncate, the write of the line end on a writing step, fsync, close, and the
// counted wait of 150 passes on a waiting step.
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

#include "bench/results.h"
#include "prompt/prompt.h"

namespace {

constexpr float kWritingValue = 4;  // a multiple of 4: the step writes a line end
constexpr float kWaitingValue = 1;  // otherwise it waits
constexpr float kWaitPasses = 150;

struct Place {
    std::string name;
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

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

void BareStep(bool writing) {
    char cwd[PATH_MAX];
    Check(::getcwd(cwd, sizeof cwd) != nullptr, "getcwd");
    struct stat named;
    Check(::lstat("JUNK.FIL", &named) == 0, "lstat");
    const int fd = ::open("JUNK.FIL", O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    Check(fd >= 0, "open");
    struct stat opened;
    Check(::fstat(fd, &opened) == 0, "fstat");
    if (!writing) {
        volatile float pass = 1;
        while (pass <= kWaitPasses) pass = pass + 1;
    }
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    Check(at >= 0 && ::ftruncate(fd, at) == 0, "ftruncate");
    if (writing) Check(::write(fd, "\r\n", 2) == 2, "write");
    Check(::fsync(fd) == 0, "fsync");
    Check(::close(fd) == 0, "close");
}

void BM_DiskTouch(benchmark::State& state, const Place& place, bool writing) {
    InDirectory here(place.directory);
    const float value = writing ? kWritingValue : kWaitingValue;
    prompt::DiskTouch(value);  // creates JUNK.FIL
    for (auto _ : state) prompt::DiskTouch(value);
}

void BM_BareLoop(benchmark::State& state, const Place& place, bool writing) {
    InDirectory here(place.directory);
    prompt::DiskTouch(writing ? kWritingValue : kWaitingValue);
    for (auto _ : state) BareStep(writing);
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
    std::vector<Place> places;
    const std::filesystem::path here = FreshDirectory(std::filesystem::current_path());
    if (here.empty()) {
        std::fprintf(stderr, "cannot make a directory in the working directory\n");
        return 1;
    }
    places.push_back({"cwd-" + FileSystemOf(here), here});
    std::filesystem::path shm;
    if (IsTmpfs("/dev/shm")) shm = FreshDirectory("/dev/shm");
    if (!shm.empty())
        places.push_back({"tmpfs", shm});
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
        }
    }
    bench::KeepingReporter reporter;
    bench::RunBenchmarks(
        argc, argv,
        {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
         "--benchmark_min_time=0.2"},
        reporter);

    std::printf(
        "\nOne DiskTouch step against the same system calls in a bare loop (median of the\n"
        "repetitions, real time)\n\n");
    std::printf("%-16s %-8s %14s %14s %8s  %s\n", "file system", "step", "DiskTouch us",
                "bare loop us", "ratio", "goal <= 1.10");
    for (const Place& place : places) {
        for (bool writing : {true, false}) {
            const bench::Measured* touch = reporter.find(Name("DiskTouch", place, writing));
            const bench::Measured* bare = reporter.find(Name("BareLoop", place, writing));
            if (!touch || !bare) continue;
            const double ratio = touch->median() / bare->median();
            std::printf("%-16s %-8s %14.2f %14.2f %8.3f  %s\n", place.name.c_str(),
                        writing ? "writing" : "waiting", touch->median() * 1e6,
                        bare->median() * 1e6, ratio, ratio <= 1.10 ? "met" : "MISSED");
        }
    }
    for (const Place& place : places) std::filesystem::remove_all(place.directory);
    return 0;
}
