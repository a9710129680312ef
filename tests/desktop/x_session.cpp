#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Variables of the test's own desktop or audio that must not reach the programs here.
const std::vector<std::string> kOwnDesktop = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                              "SDL_VIDEODRIVER"};

// The test's environment without its own desktop, with `extra` in place: "NAME=value" sets a
// variable, a bare "NAME" takes it away.
std::vector<std::string> TestEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& own : kOwnDesktop) replaced = replaced || own == name;
        for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced) entries.push_back(entry);
    }
    for (const std::string& x : extra)
        if (x.find('=') != std::string::npos) entries.push_back(x);
    return entries;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        if (access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

Process::Process(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const fs::path& directory, const fs::path& log, int keepFd) {
    std::vector<std::string> entries = TestEnvironment(environment);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ != 0) return;
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that crashed
    const int null = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (keepFd >= 0) {
        dup2(keepFd, 3);
        close_range(4, ~0U, 0);
    } else {
        close_range(3, ~0U, 0);
    }
    if (chdir(directory.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

bool Process::running() {
    return !wait(0ms);
}

Process::~Process() {
    if (status_ || pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    if (wait(2s)) return;
    kill(-pid_, SIGKILL);
    wait(10s);
}

struct XSession::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

XSession::XSession(int width, int height, const fs::path& logs)
    : logs_(logs), width_(width), height_(height) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24"},
        std::vector<std::string>{}, logs, logs / "xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buffer[16];
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb gave no display number");
    display_ = ":" + number.substr(0, number.find('\n'));
    connection_ = std::make_unique<Connection>();
    connection_->display = XOpenDisplay(display_.c_str());
    if (!connection_->display) throw std::runtime_error("cannot connect to " + display_);
    // openbox runs its --startup command once it has taken the screen and is ready to manage
    // the windows that come.
    const fs::path ready = logs / "openbox.ready";
    windowManager_ = std::make_unique<Process>(
        std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ready.string()},
        environment(), logs, logs / "openbox.log");
    for (int tries = 0; tries < 3000; ++tries) {
        if (fs::exists(ready)) return;
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("openbox did not start on " + display_);
}

XSession::~XSession() = default;

std::vector<std::string> XSession::environment() const {
    return {"DISPLAY=" + display_};
}

int XSession::run(const std::vector<std::string>& args) const {
    Process process(args, environment(), logs_, logs_ / "tools.log");
    const std::optional<int> status = process.wait(30s);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

bool XSession::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return run(command) == 0;
}

Screenshot XSession::screenshot() const {
    const fs::path file = logs_ / "screenshot.rgb";
    fs::remove(file);
    if (run({"import", "-window", "root", "-depth", "8", "rgb:" + file.string()}) != 0) return {};
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<std::size_t>(width_) * height_ * 3) return {};
    Screenshot shot{width_, height_, {}};
    shot.pixels.resize(bytes.size() / 3);
    for (std::size_t i = 0; i < shot.pixels.size(); ++i)
        shot.pixels[i] = std::uint32_t(std::uint8_t(bytes[3 * i])) << 16 |
                         std::uint32_t(std::uint8_t(bytes[3 * i + 1])) << 8 |
                         std::uint8_t(bytes[3 * i + 2]);
    return shot;
}

Screenshot XSession::grab(int x, int y, int w, int h) const {
    Display* d = connection_->display;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return {};
    Screenshot shot{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h))};
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            shot.pixels[static_cast<std::size_t>(row * w + col)] =
                static_cast<std::uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

std::optional<std::string> MissingDesktopTools() {
    struct Tool {
        const char* program;
        const char* package;
    };
    const Tool tools[] = {{"Xvfb", "xvfb"},
                          {"openbox", "openbox"},
                          {"xdotool", "xdotool"},
                          {"import", "imagemagick"},
                          {"setxkbmap", "x11-xkb-utils"}};
    for (const Tool& tool : tools)
        if (!OnPath(tool.program))
            return std::string(tool.program) + " is missing: install " + tool.package;
    return std::nullopt;
}

}  // namespace desktop_test
