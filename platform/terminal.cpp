#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

// What a signal handler needs to put the terminal back. Signal handlers can only reach plain
// static data, so this one record lives here, written before the handlers are installed.
struct SavedTerminal {
    int fds[2] = {-1, -1};
    termios modes[2] = {};
    termios raw[2] = {};
    int count = 0;
    int screen = -1;  // where the enter and leave bytes go
    char enter[64] = {};
    std::size_t enterLength = 0;
    char leave[64] = {};
    std::size_t leaveLength = 0;
};
SavedTerminal saved;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a terminal that is gone takes nothing more
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// One attempt that never blocks: a stalled terminal must not keep a signal from ending the
// program. The descriptor's flags are shared with the shell, so they are put back at once.
void WriteWithoutWaiting(int fd, const char* bytes, std::size_t length) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ssize_t ignored = ::write(fd, bytes, length);
    (void)ignored;
    fcntl(fd, F_SETFL, flags);
}

// Async-signal-safe: only tcsetattr, fcntl and write. The modes first: they matter most and
// never wait for the output.
void PutBackFromSignal() {
    for (int i = saved.count - 1; i >= 0; --i) tcsetattr(saved.fds[i], TCSANOW, &saved.modes[i]);
    if (saved.screen >= 0) WriteWithoutWaiting(saved.screen, saved.leave, saved.leaveLength);
}

void EnterRawFromSignal() {
    for (int i = 0; i < saved.count; ++i) tcsetattr(saved.fds[i], TCSANOW, &saved.raw[i]);
    if (saved.screen >= 0) WriteAll(saved.screen, saved.enter, saved.enterLength);
}

[[noreturn]] void DieBy(int sig) {
    PutBackFromSignal();
    CloseOpenFilesFromSignal();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    _exit(128 + sig);  // a signal whose default does not end the process
}

void OnEndSignal(int sig) {
    DieBy(sig);
}

void OnStop(int) {
    int savedErrno = errno;
    PutBackFromSignal();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(SIGTSTP);  // stops here until SIGCONT
    sigprocmask(SIG_BLOCK, &set, nullptr);
    struct sigaction action = {};
    action.sa_handler = OnStop;
    sigaction(SIGTSTP, &action, nullptr);
    EnterRawFromSignal();
    continued = 1;
    errno = savedErrno;
}

void OnContinue(int) {
    int savedErrno = errno;
    EnterRawFromSignal();
    continued = 1;
    errno = savedErrno;
}

void OnResize(int) {
    resized = 1;
}

void Install(int sig, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

void CopyInto(char (&buffer)[64], std::size_t& length, std::string_view bytes) {
    length = std::min(bytes.size(), sizeof buffer);
    std::memcpy(buffer, bytes.data(), length);
}

termios RawFrom(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

bool LocaleIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool EnvIs(const char* name, std::initializer_list<const char*> values) {
    const char* value = std::getenv(name);
    if (!value) return false;
    for (const char* v : values)
        if (std::strcmp(value, v) == 0) return true;
    return false;
}

}  // namespace

Terminal::Terminal()
    : inputIsTerminal_(isatty(STDIN_FILENO) == 1), outputIsTerminal_(isatty(STDOUT_FILENO) == 1) {
    if (outputIsTerminal_) {
        screenFd_ = STDOUT_FILENO;
    } else {
        screenFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (inputIsTerminal_) keyboardFd_ = STDIN_FILENO;
    utf8_ = LocaleIsUtf8();
    truecolor_ = EnvIs("COLORTERM", {"truecolor", "24bit"});
    linuxConsole_ = EnvIs("TERM", {"linux"});
}

std::optional<TerminalSize> Terminal::size() const {
    winsize ws = {};
    if (screenFd_ < 0 || ioctl(screenFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 ||
        ws.ws_col == 0) {
        return std::nullopt;
    }
    return TerminalSize{ws.ws_row, ws.ws_col};
}

namespace {
// What an end by a signal sends: attributes reset, autowrap on, the cursor shown in the
// terminal's default shape where it stands.
std::string_view LeaveFromSignal(bool linuxConsole) {
    return linuxConsole ? "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?0c" : "\x1b[0m\x1b[?7h\x1b[?25h\x1b[0 q";
}
}  // namespace

void Terminal::takeOver(std::string_view enter) {
    CopyInto(saved.enter, saved.enterLength, enter);
    CopyInto(saved.leave, saved.leaveLength, LeaveFromSignal(linuxConsole_));
    saved.screen = screenFd_;
    int candidates[] = {keyboardFd_, screenFd_};
    for (int fd : candidates) {
        if (fd < 0 || saved.count == 2) continue;
        if (saved.count == 1 && saved.fds[0] == fd) continue;
        termios modes = {};
        if (tcgetattr(fd, &modes) != 0) continue;
        saved.fds[saved.count] = fd;
        saved.modes[saved.count] = modes;
        saved.raw[saved.count] = RawFrom(modes);
        ++saved.count;
    }
    for (int sig : kEndSignals) Install(sig, OnEndSignal, 0);
    for (int sig : kFatalSignals) Install(sig, OnEndSignal, SA_RESETHAND | SA_NODEFER);
    Install(SIGTSTP, OnStop, 0);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGWINCH, OnResize, 0);
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe on the output loses the output, nothing else
    for (int i = 0; i < saved.count; ++i) tcsetattr(saved.fds[i], TCSAFLUSH, &saved.raw[i]);
    write(enter);
}

void Terminal::restoreModes() {
    for (int i = saved.count - 1; i >= 0; --i) tcsetattr(saved.fds[i], TCSADRAIN, &saved.modes[i]);
}

void Terminal::write(std::string_view bytes) const {
    if (screenFd_ >= 0) WriteAll(screenFd_, bytes.data(), bytes.size());
}

bool Terminal::TakeResized() {
    bool was = resized != 0;
    resized = 0;
    return was;
}

bool Terminal::TakeContinued() {
    bool was = continued != 0;
    continued = 0;
    return was;
}

void Terminal::EndBySignal(int signal) {
    DieBy(signal);
}

}  // namespace platform
