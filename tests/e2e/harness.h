// End-to-end test harness: runs a program in a pseudo-terminal and reads its screen through
// libvterm, the way a user at an xterm would see it.
//
//     e2e::Session s;                     // fakecmd in an 80x25 terminal, in a fresh directory
//     s.type("dir");
//     s.key("Enter");
//     EXPECT_EQ(s.row(1), "C:\\>dir") << s.screenText();
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// A far side of the terminal that answers the program's start-up questions as a terminal
// would, in place of libvterm's own answers (which come at once, and only for DA1 and DECRQSS):
// what it says, and when.
struct FarSide {
    enum When {
        AtOnce,
        Late,   // every answer after delayMs, as over a slow link
        Split,  // the bytes up to splitAt at once, the rest after delayMs: across the wait
        Never,  // no answer at all, not even DA1's
    } when = AtOnce;
    int delayMs = 0;
    std::size_t splitAt = 0;
    std::string before{};  // bytes sent ahead of the answers (noise, keys typed meanwhile)
    std::string cursorColour = "rgb:ffff/0000/0000";     // the user's; "" answers nothing
    std::string ownCursorColour = "rgb:ffff/ffff/ffff";  // after OSC 112
    int cursorStyle = 4;                                 // DECSCUSR; -1 answers nothing
    // Palette entries it answers for, by number ("" for none): by default only entry 1, the
    // user's own red.
    std::vector<std::pair<int, std::string>> palette{{1, "rgb:1212/3434/5656"}};
    bool keepsDirectColour = false;  // its answer to DECRQSS for SGR
    // Replaces a byte of the cursor colour's answer with this one (0: none): a byte 3 inside.
    char insideColour = 0;
};

struct Options {
    int rows = 25, cols = 80;
    // Answers the start-up questions in place of libvterm (see FarSide).
    std::optional<FarSide> farSide{};
    // The program and its arguments; empty runs fakecmd itself. A name without '/' is looked up
    // in PATH.
    std::vector<std::string> argv{};
    // The child's working directory; empty makes a fresh temporary directory for the session,
    // removed at the end unless keepDir.
    std::string cwd{};
    // Extra environment entries "NAME=VALUE" (a bare "NAME" removes the variable). By default
    // the child gets this process's environment with TERM=xterm-256color, LANG=LC_ALL=C.UTF-8,
    // and without COLORTERM, COLUMNS and LINES.
    std::vector<std::string> env{};
    // Redirect the child's stdin from / stdout to these files instead of the terminal; stderr
    // and the controlling terminal stay on the pty. Relative paths are taken from dir().
    std::string stdinPath{}, stdoutPath{};
    bool keepDir = false;
    // The start waits this long for the program's first output (less when it ends first), then
    // settles; 0 just settles.
    int startWaitMs = 10000;
};

// PC colour numbers 0-15; kDefaultColour for the terminal's default colour, kOtherColour for an
// RGB or 256-colour value outside the PC palette. An entry of the 256-colour palette counts as
// the PC colour within 10 of it in each channel (19 #0000AF is blue, 248 #A8A8A8 light grey),
// an RGB value only as the exact VGA value.
constexpr int kDefaultColour = -1;
constexpr int kOtherColour = -2;

// The RGB of entry index of the 256-colour palette most terminals show (xterm's; libvterm's
// own cube differs): the cube of levels 00 5F 87 AF D7 FF from 16, the grey ramp 08 to EE from
// 232; below 16 the VGA values.
std::uint32_t StandardPaletteRgb(int index);

// A colour as the terminal holds it, for tests of how it was sent: the palette index of an
// indexed colour (0-255; kNoIndex for an RGB or default colour) and the RGB value it shows.
constexpr int kNoIndex = -1;
struct RawColour {
    int index = kNoIndex;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    bool isDefault = true;
    bool operator==(const RawColour&) const = default;
};

struct Cell {
    std::string glyph{};  // UTF-8; " " for an empty cell, "" for the right half of a wide glyph
    int fg = kDefaultColour, bg = kDefaultColour;  // as seen: reverse video is already applied
    bool blink = false;
    RawColour rawFg{}, rawBg{};  // the same colours as they arrived, reverse video applied
};

struct Cursor {
    enum Shape { Block, Underline, Bar };
    int row = 1, col = 1;  // 1-based
    bool visible = true;
    Shape shape = Block;
    bool blinking = true;
};

// The bytes an xterm sends for a named key: "Up", "F5", "Enter", "Ctrl+Left", "Alt+x", "Ctrl+c",
// "Shift+Tab", "Ctrl+Break" (ESC 0x03), ... Modifiers Shift+, Alt+ and Ctrl+ combine. Empty for
// a name it does not know.
std::string keyBytes(std::string_view name);

// Environment entries "NAME=VALUE" for a child: `entry` replaces the variable of that name; a
// bare "NAME" removes it.
void setEntry(std::vector<std::string>& env, std::string_view entry);
// The strings as the NULL-ended array exec wants; they must outlive it.
std::vector<char*> cStrings(std::vector<std::string>& strings);

class Session {
  public:
    // Starts the program in a pty of the chosen size, waits for its first output and settles.
    // Throws std::runtime_error when it cannot start (the test fails with that message).
    explicit Session(Options options = {});
    ~Session();  // SIGKILLs the child's process group if still running; removes the temp dir
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Input. Each of these settles afterwards.
    void type(std::string_view bytes);  // exactly these bytes, as if typed
    void send(std::string_view bytes);  // the same without settling: for long answers, then wait
    void key(std::string_view name);    // see keyBytes(); an unknown name fails the test
    void resize(int rows, int cols);    // the kernel sends SIGWINCH; the screen follows
    // The same at this very moment, without settling, and with the screen blanked first (as a
    // terminal may show anything after a resize): what it shows afterwards is the repaint.
    void resizeBlank(int rows, int cols);
    void signal(int sig);  // to the child
    // Output held back by flow control, as another program's tcflow or a serial line's XOFF
    // does, and let go again.
    void stopOutput();
    void startOutput();
    void hangUp();  // closes the terminal (the child gets SIGHUP)

    // Waiting. settle() reads output until none arrives for quietMs; when the program never goes
    // quiet it fails the test after limitMs, which leaves room for a whole FORMAT typed with
    // type() on a busy machine (other suites' builds beside it make one take well over ten
    // seconds). The waits return false on timeout, or early when the child has ended and
    // nothing more arrives.
    void settle(int quietMs = 40, int limitMs = 120000);
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    bool waitForText(int row, std::string_view text, int timeoutMs = 20000);  // row 0: any row
    int waitExit(int timeoutMs = 10000);  // status, 128+signal when killed, -1 on timeout
    bool running();

    // The screen, rows and columns 1-based.
    std::string row(int r) const;     // UTF-8, trailing blanks trimmed
    std::string rawRow(int r) const;  // every cell of the row
    Cell cell(int r, int c) const;
    Cursor cursor() const;
    std::string screenText() const;  // all rows, trimmed, joined with '\n'
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // What the program sent.
    int bells() const { return bells_; }
    std::size_t bytesReceived() const { return output_.size(); }
    const std::string& output() const { return output_; }

    // The pty's termios in the format of `stty -g`, now and before the program started.
    std::string termModes() const;
    const std::string& modesAtStart() const { return modesAtStart_; }
    // The file status flags (O_NONBLOCK, ...) of the terminal's open file, which the program
    // shares with the session as it would with a shell.
    int terminalStatusFlags() const;

    pid_t pid() const { return pid_; }
    const std::string& dir() const { return dir_; }

  private:
    void shutDown();
    void makeDir(const Options& options);
    void openTerminal(const Options& options);
    void startScreen();
    void startChild(const Options& options);
    std::size_t pump(int waitMs);
    void setSize(int rows, int cols);
    void readOutput();
    void answerQuestions();
    void sendDueAnswers();
    int msToNextAnswer() const;
    void writePending();
    bool reap(int options);
    bool inRange(int r, int c) const;

    friend struct ScreenCallbacks;  // libvterm's callbacks, in harness.cpp

    int rows_, cols_;
    std::string dir_;
    bool ownDir_ = false;
    int master_ = -1, slave_ = -1;
    bool masterDead_ = false;
    pid_t pid_ = -1;
    int status_ = -1;  // set once reaped
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    Cursor cursor_;
    int bells_ = 0;
    std::string output_, pendingInput_, modesAtStart_;
    std::optional<FarSide> farSide_;
    std::size_t questionsRead_ = 0;  // how far output_ has been read for questions
    bool ownColourAsked_ = false;    // OSC 112 has come: the next OSC 12 asks for the own colour
    bool farSideSpoke_ = false;      // its first answers, with the bytes before them, are out
    struct Answer {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::vector<Answer> answers_;  // by due time
};

}  // namespace e2e
