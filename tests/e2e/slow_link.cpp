// A slow link between a terminal and a program, as ssh over a long distance is: runs the
// program in a pseudo-terminal of its own and carries the bytes both ways, each after the same
// delay, keeping their order and the gaps between them. The program's terminal takes the size
// of this one, at start and at every resize.
//
//     slow_link DELAY_MS PROGRAM [ARG...]
//
// Exits with the program's status (128 + the signal that ended it) once its output is through.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes on their way in one direction, each piece with the moment it is due.
struct Direction {
    int from, to;
    struct Piece {
        Clock::time_point due;
        std::string bytes;
    };
    std::deque<Piece> pieces;
    bool closed = false;
};

volatile sig_atomic_t resized = 0;

void OnResize(int) {
    resized = 1;
}

void CopySize(int from, int to) {
    winsize size{};
    if (ioctl(from, TIOCGWINSZ, &size) == 0) ioctl(to, TIOCSWINSZ, &size);
}

// Reads what is there into the direction's queue, due `delay` from now.
void Take(Direction& d, std::chrono::milliseconds delay) {
    char buffer[4096];
    const ssize_t n = read(d.from, buffer, sizeof buffer);
    if (n > 0) {
        d.pieces.push_back({Clock::now() + delay, std::string(buffer, static_cast<size_t>(n))});
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        d.closed = true;
    }
}

// Writes the pieces that are due.
void Give(Direction& d) {
    while (!d.pieces.empty() && d.pieces.front().due <= Clock::now()) {
        std::string& bytes = d.pieces.front().bytes;
        const ssize_t n = write(d.to, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            d.pieces.clear();
            return;
        }
        bytes.erase(0, static_cast<size_t>(n));
        if (bytes.empty()) d.pieces.pop_front();
    }
}

int MsUntilDue(const Direction& a, const Direction& b) {
    int ms = -1;
    for (const Direction* d : {&a, &b}) {
        if (d->pieces.empty()) continue;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(d->pieces.front().due - Clock::now());
        const int wait = std::max(0, static_cast<int>(left.count()));
        ms = ms < 0 ? wait : std::min(ms, wait);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: slow_link DELAY_MS PROGRAM [ARG...]\n");
        return 2;
    }
    const std::chrono::milliseconds delay(std::atoi(argv[1]));
    winsize size{};
    ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    termios found{};
    const bool terminal = tcgetattr(STDIN_FILENO, &found) == 0;
    if (terminal) {
        termios raw = found;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    struct sigaction action {};
    action.sa_handler = OnResize;
    sigaction(SIGWINCH, &action, nullptr);

    Direction keys{STDIN_FILENO, master, {}}, screen{master, STDOUT_FILENO, {}};
    while (!screen.closed || !screen.pieces.empty()) {
        if (resized) {
            resized = 0;
            CopySize(STDIN_FILENO, master);
        }
        pollfd p[2] = {{keys.from, static_cast<short>(keys.closed ? 0 : POLLIN), 0},
                       {screen.from, static_cast<short>(screen.closed ? 0 : POLLIN), 0}};
        const int ready = poll(p, 2, MsUntilDue(keys, screen));
        if (ready > 0 && (p[0].revents & (POLLIN | POLLHUP))) Take(keys, delay);
        if (ready > 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) Take(screen, delay);
        Give(keys);
        Give(screen);
    }
    if (terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &found);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
