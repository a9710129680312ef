// A whole session of the fake prompt on the input bytes, in a fresh directory. It must end by
// one of the program's own ends (error 62 when a redirected input runs out, a break, or a
// run-time error that the scene explains), leave no channel open, and leave every file but
// JUNK.FIL as it was; JUNK.FIL itself is only ever a regular file that a format step could
// have left.
//
// The prompt loop runs in this process, on a host that serves the bytes as the terminal host
// does, so that the fuzzer sees the coverage of the whole program; the end is caught where the
// program would run its exit sequence. Byte 0 sets the scene: bits 0-3 what JUNK.FIL is before
// (absent, one a format left, someone's file, a symbolic link, a read-only file, a FIFO, a
// directory), bits 4-5 the screen, bits 6-7 which of the standard input and output are
// redirected (0: both). With both redirected the screen cursor stays on row 1, so a format
// stops at once with error 5 when it places its counters on row 0; the other modes keep the
// format's disk work in reach.
// The directory lives on a tmpfs when there is one. Each input may spend about one format's
// worth of steps; the rest of a longer one is cut at the end of a step.
//
// Give the fuzzer absolute paths for its corpus and artifacts: the input runs in another
// directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/channel.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/program_end.h"
#include "console/text_screen.h"
#include "fuzz/check.h"
#include "hosts/posix/file_system.h"
#include "hosts/posix/files.h"
#include "prompt/prompt.h"
#include "terminal/input/key_decoder.h"
#include "tests/support/fake_host.h"

namespace {

constexpr const char* kScratch = "JUNK.FIL";
constexpr int kFormatSteps = 619 * 4;
constexpr int kStepBudget = kFormatSteps + 524;

using pc::Key;

// Thrown at the end of a format step once the input has spent its steps.
struct BudgetSpent {};
// Thrown when the terminal has no more keys: the real program ends by a signal there.
struct TerminalGone {};

// Where the session's keys and text go. With the standard input redirected every byte is the
// character key that yields it, and nothing is discarded; at the console the bytes are what the
// terminal sends, decoded into keys, and a terminal that has nothing more to send has gone
// away. Printed text goes to the screen or, redirected, to an output that is thrown away.
class SessionHost : public console::FakeHost {
  public:
    SessionHost(std::string_view input, bool inputAtConsole, bool outputAtConsole) {
        inputConsole = inputAtConsole;
        outputConsole = outputAtConsole;
        if (!inputConsole) {
            type(input);
            return;
        }
        terminal::input::KeyDecoder decoder;
        decoder.feed(input);
        while (auto key = decoder.next()) keys.push_back(*key);
        while (auto key = decoder.timeout()) keys.push_back(*key);
    }

    std::optional<Key> lastKey;
    bool ended = false;  // a redirected input has run out

    void show(pc::Frame& frame) override {
        FakeHost::show(frame);
        // Apart from the show before a key, a format presents once per step.
        if (++showsSinceKey_ > 1 && ++steps_ > kStepBudget) throw BudgetSpent{};
    }
    void writeOutput(std::string_view) override {}
    std::optional<Key> readKey() override {
        showsSinceKey_ = 0;
        if (keys.empty()) {
            if (inputConsole) throw TerminalGone{};
            ended = true;
            return std::nullopt;
        }
        lastKey = FakeHost::readKey();
        return lastKey;
    }
    void discardTypedAhead() override {
        if (inputConsole) FakeHost::discardTypedAhead();
    }

  private:
    int showsSinceKey_ = 0;
    int steps_ = 0;
};

// ---- The directory ----------------------------------------------------------------------

// Left: what an earlier format left (one line end), reused. Someone's: a file with other text,
// refused like the links, the read-only file, the FIFO and the directory.
enum class Scratch { Absent, Left, Someones, Link, DanglingLink, ReadOnly, Fifo, Directory };
constexpr Scratch kScenes[] = {
    Scratch::Absent, Scratch::Absent,       Scratch::Absent,   Scratch::Left, Scratch::Someones,
    Scratch::Link,   Scratch::DanglingLink, Scratch::ReadOnly, Scratch::Fifo, Scratch::Directory};
constexpr int kScreens[][2] = {{80, 25}, {80, 25}, {40, 12}, {10, 3}};

constexpr std::string_view kOldContents = "old contents\r\n";

// What a directory entry is: its type, size, bytes or link target, and modification time.
struct Entry {
    mode_t mode = 0;
    off_t size = 0;
    std::string data;
    long long mtime = 0;
    bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;

std::string ReadAll(const char* name) {
    std::string data;
    int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    FUZZ_CHECK(fd >= 0);
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) data.append(buffer, n);
    close(fd);
    return data;
}

Listing List() {
    Listing listing;
    DIR* dir = opendir(".");
    FUZZ_CHECK(dir != nullptr);
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        FUZZ_CHECK(lstat(name.c_str(), &st) == 0);
        Entry& entry = listing[name];
        entry.mode = st.st_mode;
        entry.size = st.st_size;
        entry.mtime = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
        if (S_ISREG(st.st_mode)) entry.data = ReadAll(name.c_str());
        if (S_ISLNK(st.st_mode)) {
            char target[256];
            ssize_t n = readlink(name.c_str(), target, sizeof target);
            FUZZ_CHECK(n >= 0);
            entry.data.assign(target, n);
        }
    }
    closedir(dir);
    return listing;
}

void WriteFile(const char* name, std::string_view data, mode_t mode) {
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, mode);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()));
    close(fd);
    FUZZ_CHECK(chmod(name, mode) == 0);
}

// Files the program must leave alone: one whose name differs from the scratch file's only in
// case, and the target of the scratch link.
void SetScene(Scratch scratch) {
    WriteFile("junk.fil", "not the scratch file\r\n", 0644);
    WriteFile("KEEP.TXT", "kept\r\n", 0644);
    switch (scratch) {
        case Scratch::Absent:
            break;
        case Scratch::Left:
            WriteFile(kScratch, "\r\n", 0644);
            break;
        case Scratch::Someones:
            WriteFile(kScratch, kOldContents, 0644);
            break;
        case Scratch::Link:
            FUZZ_CHECK(symlink("KEEP.TXT", kScratch) == 0);
            break;
        case Scratch::DanglingLink:
            FUZZ_CHECK(symlink("NEW.TXT", kScratch) == 0);
            break;
        case Scratch::ReadOnly:
            WriteFile(kScratch, kOldContents, 0444);
            break;
        case Scratch::Fifo:
            FUZZ_CHECK(mkfifo(kScratch, 0644) == 0);
            break;
        case Scratch::Directory:
            FUZZ_CHECK(mkdir(kScratch, 0755) == 0);
            break;
    }
}

void Empty(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    FUZZ_CHECK(d != nullptr);
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        if (unlink(path.c_str()) != 0) FUZZ_CHECK(rmdir(path.c_str()) == 0);
    }
    closedir(d);
}

// A fresh directory for one input, on a tmpfs when there is one.
std::string MakeRunDirectory() {
    static const char* const roots[] = {"/dev/shm", std::getenv("TMPDIR"), "/tmp"};
    for (const char* root : roots) {
        if (!root) continue;
        std::string pattern = std::string(root) + "/fakecmd-session-XXXXXX";
        if (mkdtemp(pattern.data())) return pattern;
    }
    std::abort();
}

// ---- The session ------------------------------------------------------------------------

enum class End { InputEnded, Break, Failure, Budget, TerminalGone };

struct Outcome {
    End end;
    int failure = 0;
};

Outcome RunSession(SessionHost& host, int width, int height) {
    console::TextScreen screen(width, height);
    const hosts::posix::LinuxFileSystem fileSystem;
    hosts::posix::PosixFiles files{fileSystem};
    console::Console console{screen, host, files};
    console::InstallConsole(&console);
    Outcome outcome{End::Failure};
    try {
        prompt::PromptLoop();
    } catch (const console::RunTimeFailure& failure) {
        outcome = {failure.number == 62 && host.ended ? End::InputEnded : End::Failure,
                   failure.number};
    } catch (const console::ProgramEnd& end) {
        FUZZ_CHECK(end.cause == console::EndCause::Break);
        outcome = {End::Break};
    } catch (const BudgetSpent&) {
        outcome = {End::Budget};
    } catch (const TerminalGone&) {
        outcome = {End::TerminalGone};
    }
    // What the exit sequence does first: close what is still open.
    for (bool closed = false; !closed;) {
        try {
            console::CloseAllChannels();
            closed = true;
        } catch (const console::RunTimeFailure&) {
        }
    }
    // The channels are the console's: asked while it is still installed.
    FUZZ_CHECK(!console::ChannelOpen(1));
    console::InstallConsole(nullptr);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t sceneByte = data[0];
    const Scratch scratch = kScenes[(sceneByte & 15) % std::size(kScenes)];
    const int* screen = kScreens[(sceneByte >> 4) & 3];
    const bool inputConsole = (sceneByte & 0x80) != 0;
    const bool outputConsole = (sceneByte & 0x40) != 0;

    const int home = open(".", O_RDONLY | O_DIRECTORY);
    FUZZ_CHECK(home >= 0);
    const std::string run = MakeRunDirectory();
    FUZZ_CHECK(chdir(run.c_str()) == 0);
    SetScene(scratch);
    Listing before = List();

    SessionHost host(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                     inputConsole, outputConsole);
    const Outcome outcome = RunSession(host, screen[0], screen[1]);
    Listing after = List();

    // The ends of the program's own (after which RunSession has found every channel closed):
    // the input ran out, a break key in it, or a failure that the scene explains: no row or column
    // for the counters (a narrow screen, both streams redirected), and a scratch file that is not a
    // plain writable file.
    if (outcome.end == End::Break) {
        FUZZ_CHECK(host.lastKey &&
                   (host.lastKey->name == pc::KeyName::Break || host.lastKey->ch == 3));
    }
    if (outcome.end == End::Failure) {
        const bool noCounterCell = screen[0] < 22 || (!inputConsole && !outputConsole);
        const bool blocked = scratch != Scratch::Absent && scratch != Scratch::Left;
        FUZZ_CHECK((outcome.failure == 5 && noCounterCell) || (outcome.failure == 75 && blocked));
    }

    // Only JUNK.FIL may change, and only a plain one the program could write: what the last
    // step left (empty, or one line end), or what it was.
    auto scratchBefore = before.extract(kScratch);
    auto scratchAfter = after.extract(kScratch);
    FUZZ_CHECK(before == after);
    if (scratch == Scratch::Absent || scratch == Scratch::Left) {
        if (scratchAfter) {
            const Entry& now = scratchAfter.mapped();
            FUZZ_CHECK(S_ISREG(now.mode));
            const bool untouched = scratchBefore && now == scratchBefore.mapped();
            const bool stepped =
                now.data.empty() || (outcome.end == End::Budget && now.data == "\r\n");
            FUZZ_CHECK(untouched || stepped);
        }
    } else {
        FUZZ_CHECK(scratchAfter && scratchAfter.mapped() == scratchBefore.mapped());
    }

    FUZZ_CHECK(fchdir(home) == 0);
    close(home);
    Empty(run);
    FUZZ_CHECK(rmdir(run.c_str()) == 0);
    return 0;
}
