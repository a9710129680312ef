/*
 * Runs a program on a pseudo-terminal and mirrors its output in a libvterm screen that GoogleTest
 * tests can inspect. Constructing a Session makes the directory, the pty, the emulator and the
 * child in that order, then waits for the output to go quiet. No thread works in the background:
 * bytes move only while a call on the Session runs, output going to output_ and the emulator, keys
 * and terminal answers leaving through pendingInput_. settle and waitUntil repeat pump against
 * deadlines, and the screen queries show what has been pumped so far, so a test has to wait before
 * it looks.
 */
#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "pc/glyphs.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string errnoText(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// ---- Keys -------------------------------------------------------------------------------------

constexpr std::string_view kEsc = "\x1b";

// How an xterm encodes a key, and how the modifier parameter goes in.
enum class KeyForm {
    Csi,    // ESC [ code, modified ESC [ 1 ; m code
    Ss3,    // ESC O code, modified ESC [ 1 ; m code
    Tilde,  // ESC [ code ~, modified ESC [ code ; m ~
    Byte,   // the code itself; only Alt (an ESC before it) applies
};

// What code means depends on form: a final letter for Csi and Ss3, a decimal number for Tilde, the
// literal byte for Byte.
struct NamedKey {
    std::string_view name;
    KeyForm form;
    std::string_view code;
};

constexpr NamedKey kNamedKeys[] = {
    {"Up", KeyForm::Csi, "A"},      {"Down", KeyForm::Csi, "B"},
    {"Right", KeyForm::Csi, "C"},   {"Left", KeyForm::Csi, "D"},
    {"Home", KeyForm::Csi, "H"},    {"End", KeyForm::Csi, "F"},
    {"Ins", KeyForm::Tilde, "2"},   {"Del", KeyForm::Tilde, "3"},
    {"PgUp", KeyForm::Tilde, "5"},  {"PgDn", KeyForm::Tilde, "6"},
    {"F1", KeyForm::Ss3, "P"},      {"F2", KeyForm::Ss3, "Q"},
    {"F3", KeyForm::Ss3, "R"},      {"F4", KeyForm::Ss3, "S"},
    {"F5", KeyForm::Tilde, "15"},   {"F6", KeyForm::Tilde, "17"},
    {"F7", KeyForm::Tilde, "18"},   {"F8", KeyForm::Tilde, "19"},
    {"F9", KeyForm::Tilde, "20"},   {"F10", KeyForm::Tilde, "21"},
    {"F11", KeyForm::Tilde, "23"},  {"F12", KeyForm::Tilde, "24"},
    {"Enter", KeyForm::Byte, "\r"}, {"Esc", KeyForm::Byte, "\x1b"},
    {"Tab", KeyForm::Byte, "\t"},   {"Backspace", KeyForm::Byte, "\x7f"},
    {"Space", KeyForm::Byte, " "},
};

// Keys with a sequence of their own rather than a modified one.
struct FixedKey {
    std::string_view name, bytes;
};
// keyBytes looks here before it strips modifiers. Otherwise Shift+Tab would become Tab with the
// Shift bit, which a Byte key turns into an empty string.
constexpr FixedKey kFixedKeys[] = {
    {"Shift+Tab", "\x1b[Z"},
    {"Ctrl+Break", "\x1b\x03"},
};

// The values add up: Ctrl+Alt is 4 + 2 = 6 and goes out as parameter 7.
enum Modifier { kShift = 1, kAlt = 2, kCtrl = 4 };  // the bits of xterm's parameter minus 1

struct ModifierPrefix {
    std::string_view prefix;
    int bit;
};
constexpr ModifierPrefix kModifiers[] = {{"Shift+", kShift}, {"Alt+", kAlt}, {"Ctrl+", kCtrl}};

// Compares without regard to case. The casts matter because std::tolower is undefined for a
// negative char; names of different length compare unequal through the four-iterator std::equal.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Strips leading "Shift+", "Alt+", "Ctrl+" from name and returns their bits.
int takeModifiers(std::string_view& name) {
    int mods = 0;
    // Passes over the table repeat until one strips nothing, so the prefixes may come in whatever
    // order: "Ctrl+Shift+Up" loses Ctrl+ in the first pass and Shift+ in the second.
    for (bool found = true; found;) {
        found = false;
        for (const auto& m : kModifiers) {
            // The strict comparison leaves at least one character for the key itself, so "Alt++"
            // is Alt with the key "+", and a bare "Alt+" is not taken as a modifier.
            if (name.size() > m.prefix.size() &&
                sameName(name.substr(0, m.prefix.size()), m.prefix)) {
                mods |= m.bit;
                name.remove_prefix(m.prefix.size());
                found = true;
            }
        }
    }
    return mods;
}

// Builds the sequence from the key's form. Shift+Up has mods 1, so parameter 2 and ESC [ 1 ; 2 A;
// Ctrl+Alt+F5 has mods 6 and gives ESC [ 15 ; 7 ~. An empty result means the combination has no
// encoding here.
std::string namedKeyBytes(const NamedKey& key, int mods) {
    const std::string code(key.code);
    const std::string param = std::to_string(1 + mods);
    const std::string csi = std::string(kEsc) + "[";
    switch (key.form) {
        case KeyForm::Csi:
            return mods == 0 ? csi + code : csi + "1;" + param + code;
        // A modified F1 to F4 leaves the ESC O form for the CSI one: F1 is ESC O P, Ctrl+F1 is ESC
        // [ 1 ; 5 P.
        case KeyForm::Ss3:
            return mods == 0 ? std::string(kEsc) + "O" + code : csi + "1;" + param + code;
        case KeyForm::Tilde:
            return mods == 0 ? csi + code + "~" : csi + code + ";" + param + "~";
        case KeyForm::Byte:
            // Shift or Ctrl on a Byte key has no encoding here, so Ctrl+Enter yields an empty
            // string, which Session::key reports as a failure.
            if (mods & ~kAlt) return "";
            return (mods & kAlt ? std::string(kEsc) : std::string()) + code;
    }
    return "";
}

// The control character for Ctrl+c, or -1 when the key has none.
int controlCode(char c) {
    const int upper = std::toupper(static_cast<unsigned char>(c));
    // The range '@' to '_' maps to 0 to 31: 'c' is raised to 'C', 0x43, and becomes 3; '[' becomes
    // 0x1b.
    if (upper >= '@' && upper <= '_') return upper - '@';
    if (c == ' ') return 0;
    if (c == '?') return 0x7f;
    return -1;
}

// Applies Shift, then Ctrl, then Alt. Since Ctrl folds case, Ctrl+Shift+c gives the same byte 3 as
// Ctrl+c; Alt only puts an ESC in front. Shift on a non-letter yields an empty string.
std::string charKeyBytes(char c, int mods) {
    const bool letter = std::isalpha(static_cast<unsigned char>(c));
    if (mods & kShift) {
        if (!letter) return "";
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (mods & kCtrl) {
        const int code = controlCode(c);
        if (code < 0) return "";
        c = static_cast<char>(code);
    }
    return (mods & kAlt ? std::string(kEsc) : std::string()) + c;
}

// ---- Colours ----------------------------------------------------------------------------------

// ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Indexed by PC colour number, not by ANSI number: entry 1 is blue and entry 4 is red.
constexpr std::uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The largest difference in one channel between a 256-colour entry and the VGA value it stands
// for: the cube's levels 5F and AF lie 10 from 55 and AA.
constexpr int kNearestEntryDistance = 10;

// Takes the largest channel difference rather than a sum, so a tolerance applies to red, green and
// blue separately.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, std::abs(d));
    }
    return most;
}

// Finds the VGA colour near a 256-colour entry. Entry 124 is AF0000, 5 away from AA0000, so it
// counts as PC colour 4; entry 255 is EEEEEE, 17 away from white, so it is kOtherColour. VGA
// levels lie 85 apart, so at most one colour can be within the tolerance and the search order does
// not matter.
int pcColourOfEntry(int index) {
    const std::uint32_t rgb = StandardPaletteRgb(index);
    for (int pc = 0; pc < 16; ++pc) {
        if (channelDistance(rgb, kVgaPalette[pc]) <= kNearestEntryDistance) return pc;
    }
    return kOtherColour;
}

// Maps an emulator colour to a PC colour number, kDefaultColour or kOtherColour. The default flag
// is tested first, because a default colour also carries an indexed or RGB value that would
// otherwise be taken for a colour the program chose.
int pcColour(const VTermScreen* screen, VTermColor colour) {
    if (colour.type & VTERM_COLOR_DEFAULT_MASK) return kDefaultColour;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        const int idx = colour.indexed.idx;
        // The low three bits pick the hue and the upper eight entries are the bright ones: ANSI 9
        // gives kAnsiToPc[1] + 8 = 12.
        return kAnsiToPc[idx % 8] + (idx >= 8 ? 8 : 0);
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) return pcColourOfEntry(colour.indexed.idx);
    // Only direct RGB colours get this far. They have to equal a VGA value exactly; the tolerance
    // is for 256-colour entries alone.
    vterm_screen_convert_color_to_rgb(screen, &colour);
    const std::uint32_t rgb = (std::uint32_t{colour.rgb.red} << 16) |
                              (std::uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
    const auto* found = std::find(std::begin(kVgaPalette), std::end(kVgaPalette), rgb);
    return found == std::end(kVgaPalette) ? kOtherColour
                                          : static_cast<int>(found - std::begin(kVgaPalette));
}

RawColour rawColour(const VTermScreen* screen, VTermColor colour) {
    RawColour raw;
    raw.isDefault = (colour.type & VTERM_COLOR_DEFAULT_MASK) != 0;
    // The index has to be read before the conversion below, which overwrites the colour with its
    // RGB form. The parameter is a copy, so the caller's cell stays as it was.
    if (VTERM_COLOR_IS_INDEXED(&colour)) raw.index = colour.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen, &colour);
    raw.rgb = (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) |
              colour.rgb.blue;
    return raw;
}

// ---- Text -------------------------------------------------------------------------------------

std::string glyphOf(const VTermScreenCell& cell) {
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) return "";  // right half of a wide glyph
    // A cell that was not written to holds 0; a space in its place keeps the later columns of the
    // row aligned.
    if (cell.chars[0] == 0) return " ";
    std::string glyph;
    // A cell may hold a base character followed by combining ones; the list ends at a 0 or at the
    // array's full length.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        pc::AppendUtf8(glyph, cell.chars[i]);
    }
    return glyph;
}

// ---- Terminal modes ---------------------------------------------------------------------------

// The termios of fd in the format of `stty -g`: the four flag words, then every control char.
std::string modesText(int fd) {
    termios t{};
    // A failure comes back as text too, so a comparison of two mode strings shows the error
    // instead of ending the test.
    if (tcgetattr(fd, &t) != 0) return errnoText("tcgetattr");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%x:%x:%x:%x", t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag);
    std::string text = buf;
    for (cc_t c : t.c_cc) {
        std::snprintf(buf, sizeof buf, ":%x", c);
        text += buf;
    }
    return text;
}

// ---- The child's environment ------------------------------------------------------------------

std::string_view nameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// The program's terminal is the harness's own, not the one the tests were started in: nothing
// of that one (its size, its colours, a tmux or GNU screen around it) reaches the program.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    // An entry without "=" only removes that variable, one with "=" replaces it; see setEntry.
    for (std::string_view entry :
         {"COLORTERM", "COLUMNS", "LINES", "TMUX", "TMUX_PANE", "STY", "WINDOW", "TERMCAP",
          "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}) {
        setEntry(env, entry);
    }
    // Applied last, so a test can override the terminal type and locale set above or put back a
    // removed variable.
    for (const auto& entry : extra) setEntry(env, entry);
    return env;
}

// ---- Starting the child -----------------------------------------------------------------------

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// An empty path gives the -1 descriptor, which runChild takes as "leave the terminal in place". A
// relative path is resolved against the session's directory, an absolute one replaces it. The file
// is opened before the fork, so an error can be thrown as an ordinary exception.
UniqueFd openRedirect(const std::string& dir, const std::string& path, int flags) {
    if (path.empty()) return UniqueFd();
    const auto full = std::filesystem::path(dir) / path;
    const int fd = open(full.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(errnoText("cannot open " + full.string()));
    return UniqueFd(fd);
}

// What the child does between fork and exec; only async-signal-safe calls.
struct ChildPlan {
    int terminal, stdinFd, stdoutFd, errorPipe;
    const char* dir;
    char** argv;
    char** envp;
};

// The values index kChildStepNames, so both lists have to change together and keep the same order.
enum ChildStep { kSetsid, kControllingTerminal, kTerminalStreams, kStdin, kStdout, kChdir, kExec };
constexpr const char* kChildStepNames[] = {
    "setsid", "TIOCSCTTY", "dup2 of the terminal", "dup2 of stdin", "dup2 of stdout",
    "chdir",  "exec",
};

struct StartError {
    int step, err;
};

// Reports the failed step and its errno through the pipe. errno is saved before write can change
// it, and _exit skips the exit handlers and stdio buffers that fork copied from the test process.
[[noreturn]] void failChild(int errorPipe, ChildStep step) {
    const StartError e{step, errno};
    [[maybe_unused]] auto written = write(errorPipe, &e, sizeof e);
    _exit(127);
}

// Ignored signals and the signal mask survive exec, so without this the program would inherit
// those of the test runner. The calls for SIGKILL and SIGSTOP fail, which does no harm: they
// cannot be changed in the first place.
void resetSignals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void runChild(const ChildPlan& p) {
    resetSignals();
    // A process must lead a session without a controlling terminal before TIOCSCTTY can give it
    // one, so setsid comes first.
    if (setsid() < 0) failChild(p.errorPipe, kSetsid);
    if (ioctl(p.terminal, TIOCSCTTY, 0) < 0) failChild(p.errorPipe, kControllingTerminal);
    for (int fd = 0; fd <= 2; ++fd) {
        if (dup2(p.terminal, fd) < 0) failChild(p.errorPipe, kTerminalStreams);
    }
    // Redirections come after the terminal has been put on 0, 1 and 2, so they replace just the
    // stream they name. stderr stays on the terminal.
    if (p.stdinFd >= 0 && dup2(p.stdinFd, 0) < 0) failChild(p.errorPipe, kStdin);
    if (p.stdoutFd >= 0 && dup2(p.stdoutFd, 1) < 0) failChild(p.errorPipe, kStdout);
    if (chdir(p.dir) < 0) failChild(p.errorPipe, kChdir);
    // The descriptors are marked rather than closed at once, since failChild still needs the error
    // pipe if exec fails.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // nothing else of the test process leaks in
    execvpe(p.argv[0], p.argv, p.envp);
    failChild(p.errorPipe, kExec);
}

// Waits for the child to exec (the pipe closes) or to report why it could not.
void awaitExec(int errorPipe, const std::string& program) {
    pollfd p{errorPipe, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) throw std::runtime_error("no exec of " + program + " in 10 s");
    StartError e{};
    if (read(errorPipe, &e, sizeof e) != sizeof e) return;
    throw std::runtime_error("cannot start " + program + ": " + kChildStepNames[e.step] + ": " +
                             std::strerror(e.err));
}

// How long the output must stay silent after the program's exit before waitUntil gives up on more
// of it.
constexpr int kQuietAfterExitMs = 100;

}  // namespace

// Replaces every entry of that name, or just removes them when entry has no "=". entry must not
// point into env: erasing moves the strings there before entry is read again.
void setEntry(std::vector<std::string>& env, std::string_view entry) {
    const auto name = nameOf(entry);
    std::erase_if(env, [&](const std::string& e) { return nameOf(e) == name; });
    if (entry.find('=') != std::string_view::npos) env.emplace_back(entry);
}

// Makes the null-terminated array that exec expects. The pointers lead into strings, which must
// outlive them and must not be changed meanwhile.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// ---- libvterm callbacks -----------------------------------------------------------------------

struct ScreenCallbacks {
    static Session& session(void* user) { return *static_cast<Session*>(user); }

    // Answers to terminal queries go back to the program as input, unless a far side of the
    // test's answers in libvterm's place.
    static void output(const char* bytes, std::size_t len, void* user) {
        if (session(user).farSide_) return;
        session(user).pendingInput_.append(bytes, len);
    }

    static int termProp(VTermProp prop, VTermValue* value, void* user) {
        Cursor& cursor = session(user).cursor_;
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE:
                cursor.visible = value->boolean;
                break;
            case VTERM_PROP_CURSORBLINK:
                cursor.blinking = value->boolean;
                break;
            case VTERM_PROP_CURSORSHAPE:
                cursor.shape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? Cursor::Underline
                               : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? Cursor::Bar
                                                                                  : Cursor::Block;
                break;
            default:
                break;
        }
        return 1;
    }

    static int bell(void* user) {
        ++session(user).bells_;
        return 1;
    }

    // The null entries are events the harness does not follow: it needs no damage tracking because
    // cell() asks the emulator for its current content.
    static constexpr VTermScreenCallbacks table = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &termProp,
        .bell = &bell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
};

// Computes entries from 16 up instead of storing them. Entry 124 is cube position 108, which is 3,
// 0, 0 in base 6 and so AF0000; entry 240 is the grey 8 + 10 * 8 = 88, or 585858.
std::uint32_t StandardPaletteRgb(int index) {
    if (index < 16) return kVgaPalette[index < 0 ? 0 : index];
    if (index >= 232) {
        const std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(index - 232);
        return grey << 16 | grey << 8 | grey;
    }
    constexpr std::uint32_t kLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    const int cube = index - 16;
    return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

// An empty result means an unknown key or a combination without an encoding. The order matters:
// fixed sequences match the full name, then the modifiers are stripped, then the named keys are
// tried, and what remains must be a single byte.
std::string keyBytes(std::string_view name) {
    for (const auto& key : kFixedKeys) {
        if (sameName(name, key.name)) return std::string(key.bytes);
    }
    const int mods = takeModifiers(name);
    for (const auto& key : kNamedKeys) {
        if (sameName(name, key.name)) return namedKeyBytes(key, mods);
    }
    if (name.size() == 1) return charKeyBytes(name[0], mods);
    return "";
}

// ---- Session: start and end -------------------------------------------------------------------

Session::Session(Options options)
    : rows_(options.rows), cols_(options.cols), farSide_(options.farSide) {
    // A constructor that throws does not get its destructor run, so whatever had been acquired by
    // then is released here.
    try {
        makeDir(options);
        openTerminal(options);
        startScreen();
        startChild(options);
    } catch (...) {
        shutDown();
        throw;
    }
    // A program that prints nothing is no error; the wait simply ends at the timeout or soon after
    // the program exits.
    waitUntil([this] { return !output_.empty(); }, options.startWaitMs);
    settle();
}

Session::~Session() {
    shutDown();
}

// Works from a half-built state and may run twice: each resource is tested first and its field
// cleared afterwards. reap remembers a collected child, so its process id is not signalled again
// once the system may have reused it.
void Session::shutDown() {
    if (pid_ > 0 && !reap(WNOHANG)) {
        kill(-pid_, SIGKILL);  // the child leads its own process group
        // The process group exists only once the child has run setsid; until then this second call
        // is the one that reaches it.
        kill(pid_, SIGKILL);
        reap(0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    if (vt_ != nullptr) vterm_free(vt_);
    vt_ = nullptr;
    if (ownDir_) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        ownDir_ = false;
    }
}

void Session::makeDir(const Options& options) {
    if (!options.cwd.empty()) {
        dir_ = std::filesystem::absolute(options.cwd).string();
        return;
    }
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X characters in place, so
    // pattern holds the real name afterwards.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fakecmd-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(errnoText("mkdtemp"));
    dir_ = pattern;
    // Only a directory created here is marked for removal; a cwd given by the test returns above
    // and is left alone.
    ownDir_ = !options.keepDir;
}

void Session::openTerminal(const Options& options) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error(errnoText("openpty"));
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // readOutput reads until EAGAIN and writePending writes until the queue is full, so a blocking
    // master would hang both. The flag belongs to the master's side alone; the program's end is
    // not affected.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Taken before the child exists, so it records the modes as the program finds them.
    modesAtStart_ = modesText(slave_);
}

void Session::startScreen() {
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &ScreenCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    // The callbacks are in place before the reset, during which libvterm reports the initial
    // cursor properties; they reach cursor_ that way. libvterm keeps this pointer, so the Session
    // has to stay at the same address.
    vterm_screen_set_callbacks(screen_, &ScreenCallbacks::table, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

void Session::startChild(const Options& options) {
    // Strings, pointer arrays and redirections are all prepared before the fork, because the child
    // may not allocate memory. args and env also have to live until the exec, as argv and envp
    // point into them.
    std::vector<std::string> args = options.argv;
    if (args.empty()) args.emplace_back(FAKECMD_BIN);
    std::vector<std::string> env = childEnvironment(options.env);
    std::vector<char*> argv = cStrings(args), envp = cStrings(env);
    const UniqueFd in = openRedirect(dir_, options.stdinPath, O_RDONLY);
    const UniqueFd out = openRedirect(dir_, options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(errnoText("pipe"));
    UniqueFd errorRead(pipeFds[0]), errorWrite(pipeFds[1]);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(errnoText("fork"));
    if (pid_ == 0) {
        runChild({slave_, in.get(), out.get(), errorWrite.get(), dir_.c_str(), argv.data(),
                  envp.data()});
    }
    errorWrite.reset();  // so that the read sees the end once the child has exec'd
    awaitExec(errorRead.get(), args[0]);
}

// ---- Session: reading and writing the terminal ------------------------------------------------

std::size_t Session::pump(int waitMs) {
    // One round of I/O: sends what is due, waits at most waitMs, then writes and reads what is
    // possible, and returns the number of output bytes gained. With the master gone it just
    // sleeps, so that loops around it do not spin.
    if (masterDead_) {
        poll(nullptr, 0, waitMs);
        return 0;
    }
    sendDueAnswers();
    pollfd p{master_, static_cast<short>(POLLIN | (pendingInput_.empty() ? 0 : POLLOUT)), 0};
    // The wait is cut short when a scheduled answer falls due, so 0 may come back before waitMs is
    // over. Callers therefore measure time by the clock and not by the number of calls.
    const int ready = poll(&p, 1, std::min(waitMs, msToNextAnswer()));
    sendDueAnswers();
    if (ready <= 0) return 0;
    const std::size_t before = output_.size();
    if (p.revents & POLLOUT) writePending();
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) readOutput();
    return output_.size() - before;
}

// Drains the master until nothing is left. Each chunk goes to output_ before answerQuestions looks
// at it, so a question split between two reads is seen whole on the second.
void Session::readOutput() {
    char buf[65536];
    for (;;) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<std::size_t>(n));
            vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
            if (farSide_) answerQuestions();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN only means that there is no more for now; end of file or another error marks
            // the terminal as closed for good.
            if (n == 0 || errno != EAGAIN) masterDead_ = true;
            return;
        }
    }
}

// ---- Session: the far side's answers ----------------------------------------------------------

namespace {

constexpr std::string_view kAskStyle = "\x1bP$q q\x1b\\";
constexpr std::string_view kAskColour = "\x1b]12;?\x1b\\";
constexpr std::string_view kResetColour = "\x1b]112\a";
constexpr std::string_view kAskSgr = "\x1bP$qm\x1b\\";
constexpr std::string_view kAskDa1 = "\x1b[c";
constexpr std::string_view kAskEntry = "\x1b]4;";  // then n ; ? ST
constexpr std::string_view kAskEntryEnd = ";?\x1b\\";
constexpr std::string_view kSt = "\x1b\\";

// The length of the question at the front of `in`, its palette entry in `entry`; 0 where there
// is none, -1 where `in` may still become one.
int questionAt(std::string_view in, int& entry) {
    for (std::string_view q : {kAskStyle, kAskColour, kResetColour, kAskSgr, kAskDa1}) {
        if (in.starts_with(q)) return static_cast<int>(q.size());
        if (q.starts_with(in)) return -1;
    }
    if (!in.starts_with(kAskEntry)) return kAskEntry.starts_with(in) ? -1 : 0;
    const std::size_t digits = in.find_first_not_of("0123456789", kAskEntry.size());
    if (digits == std::string_view::npos) return -1;
    const std::string_view rest = in.substr(digits);
    if (!rest.starts_with(kAskEntryEnd)) return kAskEntryEnd.starts_with(rest) ? -1 : 0;
    entry = std::atoi(std::string(in.substr(kAskEntry.size(), digits)).c_str());
    return static_cast<int>(digits + kAskEntryEnd.size());
}

}  // namespace

// Reads the program's output for the questions and answers them as the far side would.
void Session::answerQuestions() {
    // questionsRead_ is an offset into output_, so each question is handled once across calls. All
    // answers found in one call are gathered in said and scheduled as one batch.
    const FarSide& far = *farSide_;
    std::string said;
    while (true) {
        const std::size_t esc = output_.find('\x1b', questionsRead_);
        if (esc == std::string::npos) {
            questionsRead_ = output_.size();
            break;
        }
        int entry = -1;
        const int length = questionAt(std::string_view(output_).substr(esc), entry);
        if (length < 0) {
            questionsRead_ = esc;  // the rest of it is still to come
            break;
        }
        // An escape sequence that is not a question is passed by one byte only, and the search
        // goes on for the next ESC.
        questionsRead_ = esc + (length == 0 ? 1 : static_cast<std::size_t>(length));
        const std::string_view q = std::string_view(output_).substr(esc, length);
        if (q == kAskStyle && far.cursorStyle >= 0) {
            said += "\x1bP1$r" + std::to_string(far.cursorStyle) + " q" + std::string(kSt);
        } else if (q == kResetColour) {
            // This one gets no answer, but from here on colour questions are answered with
            // ownCursorColour instead of cursorColour.
            ownColourAsked_ = true;
        } else if (q == kAskColour) {
            std::string colour = ownColourAsked_ ? far.ownCursorColour : far.cursorColour;
            // insideColour replaces the middle character, the one at index 9 of an 18-character
            // colour, to put a foreign byte inside the answer.
            if (!ownColourAsked_ && far.insideColour != 0 && !colour.empty())
                colour[colour.size() / 2] = far.insideColour;
            if (!colour.empty()) said += "\x1b]12;" + colour + std::string(kSt);
        } else if (q == kAskSgr) {
            said += far.keepsDirectColour ? "\x1bP1$r0;38:2::1:2:3m\x1b\\" : "\x1bP1$r0m\x1b\\";
        } else if (q == kAskDa1) {
            said += "\x1b[?62;22c";
        } else if (entry >= 0) {
            // An entry that is not in the palette gets no answer at all.
            for (const auto& [number, colour] : far.palette) {
                if (number == entry)
                    said += "\x1b]4;" + std::to_string(entry) + ";" + colour + std::string(kSt);
            }
        }
    }
    if (said.empty() || far.when == FarSide::Never) return;
    // The far side's leading bytes go out once, in front of its first batch.
    if (!farSideSpoke_) said = far.before + said;
    const auto now = Clock::now();
    const auto later = now + std::chrono::milliseconds(far.delayMs);
    if (far.when == FarSide::Split && !farSideSpoke_) {
        // splitAt counts from the start of the answers, after the leading bytes. With 3 leading
        // bytes and splitAt 5 the first piece has 8 bytes. The min keeps the second substr from
        // throwing when the text is shorter than that.
        const std::size_t at = far.before.size() + far.splitAt;
        answers_.push_back({now, said.substr(0, at)});
        answers_.push_back({later, said.substr(std::min(at, said.size()))});
    } else {
        answers_.push_back({far.when == FarSide::AtOnce ? now : later, said});
    }
    farSideSpoke_ = true;
}

// Looks only at the front, so answers_ has to stay in order of due time. Writing at once, rather
// than on the next poll, keeps the two halves of a split answer apart.
void Session::sendDueAnswers() {
    const auto now = Clock::now();
    bool sent = false;
    while (!answers_.empty() && answers_.front().due <= now) {
        pendingInput_ += answers_.front().bytes;
        answers_.erase(answers_.begin());
        sent = true;
    }
    if (sent && !masterDead_) writePending();
}

// Rounds up, so that 0.4 ms left becomes 1; rounding down would make pump spin with a zero timeout
// until the answer is due. With nothing scheduled the largest int leaves the caller's own limit in
// force.
int Session::msToNextAnswer() const {
    if (answers_.empty()) return std::numeric_limits<int>::max();
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(answers_.front().due - Clock::now());
    return std::max(0, static_cast<int>(left.count()));
}

void Session::writePending() {
    while (!pendingInput_.empty()) {
        const ssize_t n = write(master_, pendingInput_.data(), pendingInput_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal's input queue is full; the rest goes later
        pendingInput_.erase(0, static_cast<std::size_t>(n));
    }
}

// Returns once quietMs have passed without output; each byte that arrives starts that time again.
// limitMs bounds the whole wait and records a test failure with the screen, but the test goes on.
// A closed terminal ends the wait at once.
void Session::settle(int quietMs, int limitMs) {
    const auto start = Clock::now();
    auto lastData = start;
    while (!masterDead_) {
        const int quietLeft = quietMs - msSince(lastData);
        if (quietLeft <= 0) return;
        const int limitLeft = limitMs - msSince(start);
        if (limitLeft <= 0) {
            ADD_FAILURE() << "the program was still writing after " << limitMs
                          << " ms; the screen:\n"
                          << screenText();
            return;
        }
        if (pump(std::min(quietLeft, limitLeft)) > 0) lastData = Clock::now();
    }
}

// Checks done before the time, so a condition that already holds succeeds even with a timeout of
// 0.
bool Session::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto start = Clock::now();
    auto lastData = start;
    for (;;) {
        if (done()) return true;
        const int left = timeoutMs - msSince(start);
        if (left <= 0) return false;
        if (pump(std::min(left, 50)) > 0) {
            // Output can still be queued in the pty after the program has ended. The wait
            // therefore goes on until kQuietAfterExitMs have passed without data, then asks one
            // last time instead of using up the timeout.
            lastData = Clock::now();
        } else if (!running() && msSince(lastData) >= kQuietAfterExitMs) {
            return done();
        }
    }
}

// Row 0 searches the whole screen, rows joined by newlines. Trailing spaces are cut from each row,
// so a text that relies on them at the end of a row is not found.
bool Session::waitForText(int r, std::string_view text, int timeoutMs) {
    return waitUntil(
        [&] {
            const std::string where = r == 0 ? screenText() : row(r);
            return where.find(text) != std::string::npos;
        },
        timeoutMs);
}

void Session::type(std::string_view bytes) {
    send(bytes);
    settle();
}

// Keys typed while answers are still on their way go after them, as on a real link: the
// terminal sends its answers and the keys on one stream, in order.
void Session::send(std::string_view bytes) {
    if (masterDead_) {
        ADD_FAILURE() << "typing after the terminal closed";
        return;
    }
    if (!answers_.empty()) {
        // Taking the due time of the last answer keeps the queue in order and puts the keys right
        // behind it.
        answers_.push_back({answers_.back().due, std::string(bytes)});
        return;
    }
    pendingInput_.append(bytes);
    writePending();
}

void Session::key(std::string_view name) {
    const std::string bytes = keyBytes(name);
    if (bytes.empty()) {
        ADD_FAILURE() << "unknown key name \"" << name << "\"";
        return;
    }
    type(bytes);
}

void Session::resize(int rows, int cols) {
    if (masterDead_) {
        ADD_FAILURE() << "resize after the terminal closed";
        return;
    }
    pump(0);  // what was written for the old size lands on the old size
    setSize(rows, cols);
    settle();
}

void Session::resizeBlank(int rows, int cols) {
    if (masterDead_) {
        ADD_FAILURE() << "resize after the terminal closed";
        return;
    }
    // Output already written is drawn first and then blanked, so that what appears later is what
    // the program paints after the resize. The blanking goes to the emulator alone, and unlike
    // resize this does not settle. The literal is split because "\x1b7" would be read as one
    // longer hex escape.
    pump(0);
    // Blanked with the pen and the cursor kept (DECSC, DECRC), so that the program's next
    // bytes act as they would have.
    constexpr std::string_view kBlank =
        "\x1b"
        "7\x1b[0m\x1b[2J\x1b"
        "8";
    vterm_input_write(vt_, kBlank.data(), kBlank.size());
    setSize(rows, cols);
}

// The emulated screen's size and the pty's, whose change sends the program SIGWINCH.
void Session::setSize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // The emulator changes first, so that whatever the program draws on SIGWINCH meets a screen of
    // the new size.
    vterm_set_size(vt_, rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) ADD_FAILURE() << errnoText("TIOCSWINSZ");
}

void Session::signal(int sig) {
    // running() also collects an ended child, so kill cannot hit an unrelated process that got the
    // same id.
    if (!running()) {
        ADD_FAILURE() << "signal " << sig << " to a program that has ended";
        return;
    }
    kill(pid_, sig);
    settle();
}

// Suspends output on the terminal as Ctrl+S does, so the program's writes can block until
// startOutput.
void Session::stopOutput() {
    if (tcflow(slave_, TCOOFF) != 0) ADD_FAILURE() << errnoText("tcflow");
}

void Session::startOutput() {
    if (tcflow(slave_, TCOON) != 0) ADD_FAILURE() << errnoText("tcflow");
}

// Closing the master makes the kernel hang up the terminal, which sends SIGHUP to the child as
// session leader. The last output is read first, since it is lost with the close. Afterwards pump
// only sleeps, and send and resize report failures.
void Session::hangUp() {
    if (masterDead_) return;
    pump(0);
    close(master_);
    master_ = -1;
    masterDead_ = true;
}

// ---- Session: the child's end -----------------------------------------------------------------

bool Session::reap(int options) {
    if (status_ >= 0) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r;
    do r = waitpid(pid_, &status, options);
    while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool Session::running() {
    return pid_ > 0 && !reap(WNOHANG);
}

// Keeps reading while it waits, because a program blocked on a full terminal could not exit.
// Returns -1 on timeout; after an exit one more pump fetches the last output.
int Session::waitExit(int timeoutMs) {
    const auto start = Clock::now();
    while (!reap(WNOHANG)) {
        const int left = timeoutMs - msSince(start);
        if (left <= 0) return -1;
        pump(std::min(left, 10));
    }
    pump(0);
    return status_;
}

// ---- Session: the screen ----------------------------------------------------------------------

bool Session::inRange(int r, int c) const {
    if (r >= 1 && r <= rows_ && c >= 1 && c <= cols_) return true;
    ADD_FAILURE() << "row " << r << ", column " << c << " is outside the " << cols_ << "x" << rows_
                  << " screen";
    return false;
}

// Rows and columns count from 1 here and from 0 in libvterm. A position off the screen records a
// failure and gives a default Cell.
Cell Session::cell(int r, int c) const {
    if (!inRange(r, c)) return Cell{};
    VTermScreenCell vc{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &vc);
    Cell cell{glyphOf(vc),         pcColour(screen_, vc.fg),  pcColour(screen_, vc.bg),
              vc.attrs.blink != 0, rawColour(screen_, vc.fg), rawColour(screen_, vc.bg)};
    // libvterm reports reverse video as an attribute; the swap makes fg and bg the colours as seen
    // on the screen.
    if (vc.attrs.reverse) {
        std::swap(cell.fg, cell.bg);
        std::swap(cell.rawFg, cell.rawBg);
    }
    return cell;
}

std::string Session::rawRow(int r) const {
    if (!inRange(r, 1)) return "";
    std::string text;
    // The right half of a wide glyph adds nothing, so after one the offsets in the text no longer
    // match column numbers.
    for (int c = 1; c <= cols_; ++c) text += cell(r, c).glyph;
    return text;
}

std::string Session::row(int r) const {
    std::string text = rawRow(r);
    // For a row of spaces the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Session::screenText() const {
    std::string text;
    for (int r = 1; r <= rows_; ++r) text += (r > 1 ? "\n" : "") + row(r);
    return text;
}

// The position comes from libvterm's state at this moment; shape, blinking and visibility come
// from cursor_, which termProp keeps up to date.
Cursor Session::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    Cursor c = cursor_;
    c.row = pos.row + 1;
    c.col = pos.col + 1;
    return c;
}

// Read through the harness's own slave descriptor, which stays open after the program ends, so
// modes it left behind can be compared with modesAtStart_.
std::string Session::termModes() const {
    return modesText(slave_);
}

// The child's terminal streams are duplicates of slave_ and share its status flags, so an
// O_NONBLOCK the program sets on them shows up here.
int Session::terminalStatusFlags() const {
    return fcntl(slave_, F_GETFL);
}

}  // namespace e2e
