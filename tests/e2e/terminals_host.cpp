#include "terminals_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Records the modes and the exit status around fakecmd, then keeps the terminal as fakecmd left
// it: $1 the directory for the records, $2 fakecmd's working directory, $3 fakecmd.
constexpr const char* kWrapper =
    "echo $$ >\"$1/pid\"\n"
    "cd \"$2\" || exit 1\n"
    "stty -g >\"$1/modes.before\"\n"
    "\"$3\"\n"
    "status=$?\n"
    "stty -g >\"$1/modes.after\"\n"
    "echo $status >\"$1/status.part\" && mv \"$1/status.part\" \"$1/status\"\n"
    "exec sleep 3600\n";

// Variables of a surrounding tmux or screen that would make the programs started here talk to
// it instead of starting their own.
const std::vector<std::string> kNoOuterHost = {"TMUX", "TMUX_PANE", "STY", "WINDOW", "TERMCAP"};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The parent's pid and the state letter of process pid, from /proc; {-1, '?'} when gone.
std::pair<pid_t, char> parentAndState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) return {-1, '?'};
    return {static_cast<pid_t>(std::atol(stat.c_str() + close + 4)), stat[close + 2]};
}

// Reaps the children of this process that have ended and that no running session waits for:
// the processes of a host's windows, handed to this process when their server went.
void reapOrphans(const std::vector<pid_t>& keep) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
        if (pid <= 0 || std::find(keep.begin(), keep.end(), pid) != keep.end()) continue;
        const auto [parent, state] = parentAndState(pid);
        if (parent == getpid() && state == 'Z') waitpid(pid, nullptr, WNOHANG);
    }
}

std::vector<pid_t>& runningSessions() {
    static std::vector<pid_t> pids;
    return pids;
}

// A process that has exited but not been waited for (a server whose parent is gone, on a system
// whose first process is slow to reap) counts as gone.
bool alive(pid_t pid) {
    return pid > 0 && kill(pid, 0) == 0 && parentAndState(pid).second != 'Z';
}

// Waits a moment for pid to go, then kills it. The test process is the subreaper of what it
// starts, so a server left by its client is reaped here.
void makeSureGone(pid_t pid) {
    if (pid <= 0) return;
    for (int i = 0; i < 200 && alive(pid); ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (alive(pid)) kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
}

pid_t pidFrom(const std::string& text) {
    char* end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && pid > 0 ? static_cast<pid_t>(pid) : -1;
}

constexpr const char* kScreenName = "fakecmd";

}  // namespace

std::string RunCommand(std::vector<std::string> argv, const std::vector<std::string>& entries,
                       int limitMs) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& entry : kNoOuterHost) setEntry(env, entry);
    for (const std::string& entry : entries) setEntry(env, entry);
    std::vector<char*> args = cStrings(argv), envp = cStrings(env);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        setsid();  // no controlling terminal: the command must not touch the test's
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    if (pid > 0) {
        char buf[256];
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, limitMs) > 0) {
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        kill(pid, SIGKILL);  // a command still running after limitMs gives up
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return text;
}

std::string FindProgram(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

bool HasTerminfo(std::string_view name) {
    if (name.empty()) return false;
    std::vector<fs::path> dirs;
    if (const char* own = std::getenv("TERMINFO")) dirs.emplace_back(own);
    if (const char* home = std::getenv("HOME")) dirs.emplace_back(fs::path(home) / ".terminfo");
    for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        dirs.emplace_back(d);
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
    for (const auto& dir : dirs) {
        for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
            std::error_code ignored;
            if (fs::exists(dir / sub / name, ignored)) return true;
        }
    }
    return false;
}

std::string MissingFor(Host host, std::string_view term) {
    const char* program = host == Host::Tmux ? "tmux" : host == Host::Screen ? "screen" : nullptr;
    if (program != nullptr && FindProgram(program).empty()) return program;
    if (!term.empty() && !HasTerminfo(term))
        return "the terminfo entry " + std::string(term) + " (ncurses-term)";
    return "";
}

HostedRun::HostedRun(const HostOptions& options) : host_(options.host) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fakecmd-terms-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    work_ = root_ + "/work";
    fs::create_directory(work_);
    try {
        if (host_ == Host::Tmux) socket_ = root_ + "/tmux.socket";
        if (host_ == Host::Screen) {
            socket_ = root_ + "/screens";  // screen wants its socket directory private
            fs::create_directory(socket_);
            fs::permissions(socket_, fs::perms::owner_all);
        }
        writeConfig(options);
        Options session{.argv = argvFor(options), .cwd = work_, .env = kNoOuterHost};
        for (const auto& entry : options.env) session.env.push_back(entry);
        if (host_ == Host::Screen) session.env.push_back("SCREENDIR=" + socket_);
        session_ = std::make_unique<Session>(std::move(session));
        runningSessions().push_back(session_->pid());
    } catch (...) {
        stopHost();
        throw;
    }
}

HostedRun::~HostedRun() {
    stopHost();
}

void HostedRun::writeConfig(const HostOptions& options) const {
    if (host_ == Host::Tmux) {
        std::string conf =
            "set -g status off\n"
            "set -g escape-time 10\n"
            // The outer terminal (libvterm) takes 24-bit colour; tmux passes it on.
            "set -as terminal-features ',xterm-256color:RGB'\n";
        if (!options.innerTerm.empty())
            conf += "set -g default-terminal " + options.innerTerm + "\n";
        writeFile(root_ + "/tmux.conf", conf);
    } else if (host_ == Host::Screen) {
        std::string rc =
            "defbce off\n"
            "startup_message off\n"
            "vbell off\n"
            "msgwait 0\n";
        writeFile(root_ + "/screenrc", rc);
    }
}

std::vector<std::string> HostedRun::argvFor(const HostOptions& options) const {
    std::vector<std::string> argv;
    switch (options.host) {
        case Host::Direct:
            break;
        case Host::Tmux:
            argv = {"tmux", "-S", socket_, "-f", root_ + "/tmux.conf", "new-session"};
            break;
        case Host::Screen:
            argv = {"screen", "-c", root_ + "/screenrc", "-S", kScreenName};
            break;
    }
    for (const char* arg : {"sh", "-c", kWrapper, "sh"}) argv.push_back(arg);
    argv.insert(argv.end(), {root_, work_, FAKECMD_BIN});
    return argv;
}

void HostedRun::stopHost() {
    std::vector<pid_t> servers;
    if (host_ == Host::Tmux && !socket_.empty() && fs::exists(socket_)) {
        servers.push_back(
            pidFrom(RunCommand({"tmux", "-S", socket_, "display-message", "-p", "#{pid}"}, {})));
        RunCommand({"tmux", "-S", socket_, "kill-server"}, {});
    } else if (host_ == Host::Screen && !socket_.empty() && fs::exists(socket_)) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(socket_, ignored)) {
            servers.push_back(pidFrom(entry.path().filename().string()));  // "<pid>.<name>"
        }
        RunCommand({"screen", "-S", kScreenName, "-X", "quit"}, {"SCREENDIR=" + socket_});
    }
    if (host_ != Host::Direct) servers.push_back(pidFrom(readFile(fs::path(root_) / "pid")));
    if (session_) std::erase(runningSessions(), session_->pid());
    session_.reset();  // the client goes; its server, if still there, becomes ours to reap
    for (const pid_t server : servers) makeSureGone(server);
    reapOrphans(runningSessions());
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    root_.clear();
}

bool HostedRun::waitForEnd(int timeoutMs) {
    const fs::path status = fs::path(root_) / "status";
    return session_->waitUntil([&] { return fs::exists(status); }, timeoutMs);
}

std::optional<int> HostedRun::exitStatus() const {
    const std::string text = readFile(fs::path(root_) / "status");
    if (text.empty()) return std::nullopt;
    return std::atoi(text.c_str());
}

std::string HostedRun::modesBefore() const {
    return readFile(fs::path(root_) / "modes.before");
}

std::string HostedRun::modesAfter() const {
    return readFile(fs::path(root_) / "modes.after");
}

}  // namespace e2e

namespace e2e {

namespace {
constexpr std::uint32_t kVga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
}  // namespace

std::uint32_t VgaRgb(int pc) {
    return kVga[pc & 15];
}

int ColourDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

int LookOf(int pc, const RawColour& raw, int maxDistance) {
    if (pc != kOtherColour) return pc;
    // libvterm's own cube differs from the one xterm and most terminals show.
    const std::uint32_t rgb = raw.index >= 16 ? StandardPaletteRgb(raw.index) : raw.rgb;
    for (int i = 0; i < 16; ++i) {
        if (ColourDistance(rgb, kVga[i]) <= maxDistance) return i;
    }
    return kOtherColour;
}

}  // namespace e2e
