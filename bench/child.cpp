/*
 * Starts programs as children and measures their time, CPU use and output. The terminal runs fork
 * onto a pseudo-terminal whose master the parent must keep reading, since a child blocks once the
 * terminal's buffer is full; the run without a terminal goes through a helper process instead.
 * After a fork the child's side leaves only through exec or _exit, so it never returns into the
 * benchmark's code. The parent reads first and reaps afterwards, which is when the status and CPU
 * times become available.
 */
#include "bench/child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Limits one silence, not a whole run: each poll starts it anew.
constexpr int kReadTimeoutMs = 10000;

// Takes the program as a path, with no search in PATH. If exec fails, _exit ends the child without
// flushing the stdio buffers it copied from the parent; 127 is the shell's status for a command
// not found.
[[noreturn]] void ExecOrDie(const std::string& program) {
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// Needs at least one element, since argv[0] names the program. The pointers lead into the caller's
// strings, which live until exec replaces the process.
[[noreturn]] void ExecOrDie(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// In a child: standard input from `input`, standard output to `output`, in `directory`.
[[noreturn]] void ExecRedirected(const std::string& program, const std::string& input,
                                 const std::string& output, const std::string& directory) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both files are opened before the chdir, so relative names count from the caller's directory,
    // while a relative program path counts from the new one. Standard error is left as inherited.
    // Status 126 tells a failed setup from a failed exec.
    if (in < 0 || out < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::close(in);
    ::close(out);
    ExecOrDie(program);
}

// The end of what a program wrote, its control characters escaped, for a failure's report.
std::string Visible(const std::string& bytes) {
    constexpr std::size_t kShown = 600;
    const std::string tail = bytes.size() > kShown ? bytes.substr(bytes.size() - kShown) : bytes;
    std::string text = bytes.size() > kShown ? "..." : "";
    // Unsigned, so that a byte such as 0xff prints as \xff and not as a negative int; ESC becomes
    // \x1b.
    for (unsigned char c : tail) {
        if (c >= 32 && c < 127) {
            text.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        }
    }
    return "\"" + text + "\"";
}

// Reads until `marker` has come, for at most `timeoutMs`. Answers every device attributes query
// (DA1) at once, as every terminal does: fakecmd asks it at start after each of its questions,
// and waits for the last answer.
void ReadUntil(int fd, const std::string& marker, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
    constexpr std::string_view kDeviceAttributes = "\x1b[?62;c";
    std::string seen;
    // Moves only past whole queries, so one split over two reads is still found when its last byte
    // comes, and two in one read get two answers.
    std::size_t answered = 0;  // how far `seen` has been read for queries
    char buffer[4096];
    // Searches everything read so far, because the marker too can be split over two reads.
    while (seen.find(marker) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A deadline already passed counts as a timeout without a poll, as a negative timeout
        // would make poll wait without end.
        const int ready = left.count() <= 0 ? 0 : ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0)
            throw std::runtime_error("no prompt within " + std::to_string(timeoutMs / 1000) +
                                     " s; it wrote: " + Visible(seen));
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Linux reports EIO, not an end of file, on a master whose terminal side has closed; both
        // end here.
        if (n <= 0)
            throw std::runtime_error("the program ended before its prompt; it wrote: " +
                                     Visible(seen));
        seen.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t at;
             (at = seen.find(kDeviceAttributesQuery, answered)) != std::string::npos;) {
            answered = at + kDeviceAttributesQuery.size();
            if (::write(fd, kDeviceAttributes.data(), kDeviceAttributes.size()) <= 0) break;
        }
    }
}

// Drains the terminal until the child has closed it, then reaps the child; its status.
int EndChild(pid_t pid, int fd) {
    ::kill(pid, SIGTERM);
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Reading on lets a child that is blocked in a write to the terminal get as far as its
        // exit.
        if (::poll(&p, 1, kReadTimeoutMs) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that had already ended keeps its own status, since the signal does not change a
    // process waiting to be reaped.
    return status;
}

// Decodes a wait status: 15 gives "ended by signal 15", and 32512 (127 * 256) gives "exit status
// 127".
std::string StatusText(int status) {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

double SecondsUntilWritten(const std::string& program, const std::string& marker) {
    return SecondsUntilWritten(std::vector<std::string>{program}, marker);
}

double SecondsUntilWritten(const std::vector<std::string>& argv, const std::string& marker,
                           int startTimeoutMs) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    // Taken before the fork, so the fork, the exec and the program's own start are all in the
    // figure.
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::unsetenv("COLORTERM");
        ExecOrDie(argv);
    }
    try {
        ReadUntil(master, marker, startTimeoutMs);
    } catch (const std::runtime_error& error) {
        // The child is reaped before the error goes on, so that the message can say how it ended.
        const int status = EndChild(pid, master);
        ::close(master);
        throw std::runtime_error(std::string(error.what()) + " (" + StatusText(status) + ")");
    }
    // Read before EndChild, to keep the shutdown out of the time.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EndChild(pid, master);
    ::close(master);
    return seconds;
}

// User and system time together: 1.25 s and 0.5 s give 1.75.
static double CpuOf(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A helper process runs the program and reports its own RUSAGE_CHILDREN, which then covers
// that one program alone.
RedirectedRun RunRedirected(const std::string& program, const std::string& input,
                            const std::string& output, const std::string& directory) {
    int report[2];
    if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
    const Clock::time_point start = Clock::now();
    const pid_t helper = ::fork();
    if (helper < 0) throw std::runtime_error("fork failed");
    if (helper == 0) {
        ::close(report[0]);
        // RUSAGE_CHILDREN sums up all reaped children and keeps their largest resident size, so in
        // the benchmark itself earlier runs would mix in. The helper is new and has just this
        // child.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            ExecRedirected(program, input, output, directory);
        }
        RedirectedRun run;
        ::waitpid(pid, &run.status, 0);
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        run.peakResidentKb = usage.ru_maxrss;
        run.cpuSeconds = CpuOf(usage);
        // The struct goes through the pipe as raw bytes, which works because both ends are the
        // same program.
        const ssize_t written = ::write(report[1], &run, sizeof run);
        ::_exit(written == sizeof run ? 0 : 1);
    }
    ::close(report[1]);
    RedirectedRun run;
    // The parent has closed its own write end, so a helper that dies without a report gives an end
    // of file here rather than a wait.
    const ssize_t got = ::read(report[0], &run, sizeof run);
    ::close(report[0]);
    int status;
    ::waitpid(helper, &status, 0);
    if (got != sizeof run) throw std::runtime_error("no report from the helper");
    // The helper cannot know the start to finish time, so the parent fills it in; the helper's own
    // fork and exit are included.
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

namespace {

// Reads the terminal until `quietMs` pass without output, or it closes; counts what came.
void ReadUntilQuiet(int fd, int quietMs, std::size_t& bytes, std::size_t& bells) {
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The quiet time starts again after each read, so a program that keeps writing is read for
        // as long as it does. The counts are added to the caller's, which must start them at zero.
        const int ready = ::poll(&p, 1, quietMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += static_cast<std::size_t>(n);
        for (ssize_t i = 0; i < n; ++i) bells += buffer[i] == '\a';
    }
}

// Returns in both processes: the child gets 0 with its environment set and must go on to an exec,
// the parent gets the pid and the master descriptor.
pid_t ForkInTerminal(int& master) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        ::setenv("TERM", "xterm-256color", 1);
        ::unsetenv("COLORTERM");
    }
    return pid;
}

}  // namespace

TerminalRun RunRedirectedWithTerminal(const std::string& program, const std::string& input,
                                      const std::string& output, const std::string& directory) {
    TerminalRun run;
    int master = -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ForkInTerminal(master);
    if (pid == 0) {
        ExecRedirected(program, input, output, directory);
    }
    // The terminal closes when the program ends (EIO on the master).
    ReadUntilQuiet(master, kReadTimeoutMs, run.terminalBytes, run.bells);
    // wait4 gives the usage of this one child, so no helper is needed here. It comes after the
    // reading, since a child stuck on a full terminal would not end.
    rusage usage{};
    ::wait4(pid, &run.status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuSeconds = CpuOf(usage);
    ::close(master);
    return run;
}

double CpuSecondsInTerminal(const std::string& program, const std::string& directory,
                            const std::string& marker, const std::string& keys, int quietMs) {
    int master = -1;
    const pid_t pid = ForkInTerminal(master);
    if (pid == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ExecOrDie(program);
    }
    ReadUntil(master, marker, kStartTimeoutMs);
    // Typed only after the marker, when the program has shown that it is up.
    if (!keys.empty() &&
        ::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type");
    // The reader needs somewhere to count; the sums are not used here.
    std::size_t bytes = 0, bells = 0;
    ReadUntilQuiet(master, quietMs, bytes, bells);
    ::kill(pid, SIGTERM);
    // Takes what the program still writes while it ends, until the terminal closes.
    ReadUntilQuiet(master, kReadTimeoutMs, bytes, bells);
    rusage usage{};
    int status;
    ::wait4(pid, &status, 0, &usage);
    ::close(master);
    // Covers the start as well as the work on the keys, so an idle figure needs a run without keys
    // to compare with.
    return CpuOf(usage);
}

}  // namespace bench
