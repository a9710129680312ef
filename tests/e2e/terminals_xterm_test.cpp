// fakecmd in real terminal programs on virtual X displays, typed at through the X server and
// read back pixel by pixel: in an xterm, the 80x25 area after DIR is the PC's blue, except the
// glyphs and the cursor in light grey; and the matrix of terminal programs below (xterm, st,
// rxvt-unicode, mlterm, VTE, konsole, kitty, tmux and GNU screen in xterm) checks the screens,
// the cursor, the keys and the terminal as it was after the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../cannot_run.h"
#include "prompt/texts.h"
#include "terminals_host.h"
#include "tests/support/case_name.h"

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 25, kCols = 80;
constexpr int kBlue = 1, kLightGrey = 7;

// ---- Processes --------------------------------------------------------------------------------

// A program started in a session of its own, its output thrown away (but for one descriptor it
// may write to); SIGTERM, then SIGKILL, and reaped at the end.
class Started {
  public:
    Started(std::vector<std::string> argv, const std::vector<std::string>& env, int keepFd = -1) {
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> entries;
        for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
        for (const auto& entry : env) {
            const auto name = entry.substr(0, entry.find('='));
            std::erase_if(entries,
                          [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
            if (entry.find('=') != std::string::npos) entries.push_back(entry);
        }
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            setsid();
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that crashed
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
            if (keepFd >= 0) {
                dup2(keepFd, 3);
                close_range(4, ~0U, 0);
            } else {
                close_range(3, ~0U, 0);
            }
            execvpe(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    ~Started() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

  private:
    pid_t pid_ = -1;
};

// An X server of its own on a free display number, local connections only.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(const std::string& size = "640x400x24") {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        server_ = std::make_unique<Started>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                     size},
            std::vector<std::string>{}, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char buf[16];
        while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb gave no display number");
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    const std::string& name() const { return name_; }

  private:
    std::unique_ptr<Started> server_;
    std::string name_;
};

// ---- Pictures ---------------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

// Reads a binary PPM (P6, 8 bits a channel); an empty picture when it cannot.
Picture ReadPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int values[3] = {};
    in >> magic;
    for (int& v : values) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        in >> v;
    }
    in.get();  // the one blank after the header
    Picture picture;
    if (magic != "P6" || values[2] != 255 || !in) return picture;
    picture.width = values[0];
    picture.height = values[1];
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()),
            static_cast<std::streamsize>(picture.rgb.size()));
    if (!in) return Picture{};
    return picture;
}

// ---- The xterm --------------------------------------------------------------------------------

// The prompt with dir, the listing, the next prompt.
std::vector<std::string> AfterDir() {
    std::vector<std::string> rows{"C:\\>dir"};
    rows.insert(rows.end(), std::begin(prompt::kDirListing), std::end(prompt::kDirListing));
    rows.push_back("C:\\>");
    return rows;
}
const std::vector<std::string> kAfterDir = AfterDir();
constexpr int kCursorRow = 11, kCursorCol = 5;

struct ColourCase {
    const char* name;
    bool truecolor;   // COLORTERM=truecolor
    int maxDistance;  // from the VGA value, per channel
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

// Without COLORTERM an xterm-256color gets the nearest 256-colour entries (blue #0000AF, grey
// #A8A8A8); with it the VGA values themselves.
const ColourCase kColourCases[] = {
    {"Colours256", false, 8},
    {"Truecolor", true, 0},
};

// 80x25 cells of the fixed font from the window's top left corner, nothing around them; direct
// colour drawn as such rather than as the nearest palette entry.
constexpr const char* kXtermArgs[] = {
    "xterm", "-geometry", "80x25+0+0", "-fn", "fixed",          "-b",   "0",
    "-bw",   "0",         "+sb",       "-tn", "xterm-256color", "-xrm", "XTerm*directColor: true",
};

class Xterm {
  public:
    Xterm(const VirtualDisplay& display, const ColourCase& c, const fs::path& dir)
        : display_(display.name()), dir_(dir) {
        // xterm takes COLORTERM out of its children's environment: the shell sets it, as a
        // user's profile would.
        std::vector<std::string> argv(std::begin(kXtermArgs), std::end(kXtermArgs));
        argv.insert(argv.end(), {"-e", "env", "-u", "COLORTERM"});
        if (c.truecolor) argv.emplace_back("COLORTERM=truecolor");
        for (const char* arg : {"sh", "-c", "cd \"$1\" && exec \"$2\"", "sh"})
            argv.emplace_back(arg);
        argv.insert(argv.end(), {dir.string(), FAKECMD_BIN});
        xterm_ = std::make_unique<Started>(
            std::move(argv), std::vector<std::string>{"DISPLAY=" + display_, "LANG=C.UTF-8",
                                                      "LC_ALL=C.UTF-8", "TMUX", "STY"});
        window_ = x({"xdotool", "search", "--sync", "--class", "XTerm"}, 10000);
        window_ = window_.substr(0, window_.find('\n'));
        if (window_.empty()) throw std::runtime_error("no xterm window on " + display_);
        // The window may be found before xterm has given it its size in cells.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        readGeometry();
        while (!wholeCells() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            readGeometry();
        }
        x({"xdotool", "windowfocus", "--sync", window_});
    }

    int cellWidth() const { return width_ / kCols; }
    int cellHeight() const { return height_ / kRows; }
    bool wholeCells() const { return width_ > 0 && width_ % kCols == 0 && height_ % kRows == 0; }

    void type(const std::string& text) { x({"xdotool", "type", "--delay", "20", text}); }
    void key(const std::string& name) { x({"xdotool", "key", name}); }

    Picture shot() const {
        const fs::path file = dir_ / "shot.ppm";
        const std::string crop = std::to_string(width_) + "x" + std::to_string(height_) + "+0+0";
        std::error_code ignored;
        fs::remove(file, ignored);  // a failed shot must not pass for the one before
        x({"import", "-window", "root", "-crop", crop, "-depth", "8", "ppm:" + file.string()},
          10000);
        return ReadPpm(file);
    }

  private:
    std::string x(std::vector<std::string> argv, int limitMs = 5000) const {
        return RunCommand(std::move(argv), {"DISPLAY=" + display_}, limitMs);
    }
    void readGeometry() {
        std::istringstream geometry(x({"xdotool", "getwindowgeometry", "--shell", window_}));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("WIDTH=", 0) == 0) width_ = std::atoi(line.c_str() + 6);
            if (line.rfind("HEIGHT=", 0) == 0) height_ = std::atoi(line.c_str() + 7);
        }
    }

    std::string display_;
    fs::path dir_;
    std::unique_ptr<Started> xterm_;
    std::string window_;
    int width_ = 0, height_ = 0;
};

// ---- Checking the picture ---------------------------------------------------------------------

struct Look {
    const Xterm& xterm;
    const ColourCase& colours;

    bool near(std::uint32_t pixel, int pc) const {
        return ColourDistance(pixel, VgaRgb(pc)) <= colours.maxDistance;
    }

    // What is wrong with cell (row, col) of the picture, "" when nothing: every pixel blue or
    // light grey, some light grey where a glyph or the cursor belongs and none elsewhere.
    std::string cellFault(const Picture& p, int row, int col, bool inked) const {
        if (p.width < col * xterm.cellWidth() || p.height < row * xterm.cellHeight()) {
            return "no picture";
        }
        int grey = 0;
        for (int y = 0; y < xterm.cellHeight(); ++y) {
            for (int x = 0; x < xterm.cellWidth(); ++x) {
                const int px = (col - 1) * xterm.cellWidth() + x;
                const int py = (row - 1) * xterm.cellHeight() + y;
                const std::uint32_t pixel = p.at(px, py);
                if (near(pixel, kLightGrey)) {
                    ++grey;
                } else if (!near(pixel, kBlue)) {
                    char text[64];
                    std::snprintf(text, sizeof text, "pixel %d,%d is #%06X", px, py, pixel);
                    return text;
                }
            }
        }
        if (inked && grey == 0) return "no light grey";
        if (!inked && grey > 0) return "light grey where nothing belongs";
        return "";
    }

    // The first faulty cell of the picture as text, "" when none.
    std::string pictureFault(const Picture& p) const {
        for (int row = 1; row <= kRows; ++row) {
            const std::string text =
                row <= static_cast<int>(kAfterDir.size()) ? kAfterDir[row - 1] : std::string();
            for (int col = 1; col <= kCols; ++col) {
                const bool glyph = col <= static_cast<int>(text.size()) && text[col - 1] != ' ';
                const bool cursor = row == kCursorRow && col == kCursorCol;
                const std::string fault = cellFault(p, row, col, glyph || cursor);
                if (!fault.empty()) {
                    return "row " + std::to_string(row) + " column " + std::to_string(col) +
                           (cursor ? " (the cursor)" : "") + ": " + fault;
                }
            }
        }
        return "";
    }
};

struct RemovedAtEnd {
    fs::path path;
    ~RemovedAtEnd() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string MissingX() {
    for (const char* program : {"Xvfb", "xterm", "xdotool", "import"}) {
        if (FindProgram(program).empty()) return program;
    }
    return "";
}

class TerminalMatrixXterm : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TerminalMatrixXterm, DirShowsBlueCellsWithLightGreyTextAndCursor) {
    const std::string missing = MissingX();
    if (!missing.empty()) CANNOT_RUN("no " << missing);
    char pattern[] = "/tmp/fakecmd-xterm-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const RemovedAtEnd dir{pattern};
    {
        const VirtualDisplay display;
        Xterm xterm(display, GetParam(), dir.path);
        ASSERT_TRUE(xterm.wholeCells()) << "the window is not 80x25 whole cells";
        const Look look{xterm, GetParam()};
        // The prompt first, so that the keys do not come before fakecmd reads them: the first
        // cell is drawn (the xterm's own background is white).
        auto promptDrawn = [&] {
            const Picture p = xterm.shot();
            return p.width > 0 && p.at(0, 0) != 0xFFFFFF;
        };
        // The waits are for what the screen shows, with room for a busy machine.
        const auto startLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!promptDrawn() && std::chrono::steady_clock::now() < startLimit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        xterm.type("dir");
        xterm.key("Return");
        // The cursor blinks: look again until a picture shows everything right. A wrong pixel
        // seen on the way is the fault to report, over a cursor missing in its off phase.
        std::string fault = "no picture", pixelFault;
        const auto dirLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fault.empty() && std::chrono::steady_clock::now() < dirLimit) {
            fault = look.pictureFault(xterm.shot());
            if (fault.find("pixel") != std::string::npos) pixelFault = fault;
            if (!fault.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!fault.empty() && !pixelFault.empty()) fault = pixelFault;
        EXPECT_EQ(fault, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Xterm, TerminalMatrixXterm, ::testing::ValuesIn(kColourCases),
                         support::CaseName);

// ---- The real-terminal matrix -----------------------------------------------------------------
//
// fakecmd in each terminal program as a user starts it, on an X display of its own: the start
// screen and the screen after DIR in the PC's blue and light grey, the cursor visible in both
// of its shapes, the editing keys and the keypad's typed through the X server, Esc followed
// quickly by a key, and after the end the cursor and the palette as they were before the run.
// The grid's place and cells are found from the picture: the blue area, divided by the size the
// terminal gave its program.

enum class Inside { Direct, Tmux, Screen };

struct RealTerminal {
    const char* name;
    const char* program;            // what must be installed
    std::vector<std::string> argv;  // the terminal, up to where the command it runs follows
    Inside inside;
    int maxDistance;  // from the VGA value, per channel
    // What a terminal cannot do, found in these runs: mlterm draws its underline cursor in a
    // colour of its own, whatever OSC 12 or its cursor colour setting say; rxvt-unicode neither
    // reports its cursor colour nor resets it, so the cursor keeps the PC's light grey after the
    // run; alacritty reports no colour set by OSC 12.
    bool drawsUnderline = true;
    bool putsCursorColourBack = true;
    // The terminal reaches the program through a slow link of this delay each way (0: none).
    int slowLinkMs = 0;
    // The break that ends the run. Ctrl+Alt+C (Ctrl+Break) where Alt sets the eighth bit by
    // default, as in xterm: it comes as U+0083. (rxvt-unicode keeps Ctrl+Alt+C for its
    // clipboard: nothing reaches the program.)
    const char* breakKey = "ctrl+c";
};

void PrintTo(const RealTerminal& t, std::ostream* os) {
    *os << t.name;
}

const std::vector<std::string> kXtermBase = {"xterm", "-geometry", "80x25+0+0", "-fn", "fixed",
                                             "-b",    "0",         "-bw",       "0",   "+sb"};

std::vector<std::string> XtermWith(std::vector<std::string> more) {
    std::vector<std::string> argv = kXtermBase;
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

// Where colours are sent by palette entry, the palette is set to the VGA values; in GNU screen,
// which passes no palette on, the 256-colour cube's nearest entries arrive (#0000AF, #A8A8A8).
const RealTerminal kRealTerminals[] = {
    {"Xterm", "xterm", XtermWith({"-tn", "xterm", "-e"}), Inside::Direct, 2, true, true, 0,
     "ctrl+alt+c"},
    {"Xterm256", "xterm", XtermWith({"-tn", "xterm-256color", "-e"}), Inside::Direct, 2},
    {"St",
     "stterm",
     {"stterm", "-g", "80x25+0+0", "-f", "DejaVu Sans Mono:pixelsize=14:antialias=false", "-e"},
     Inside::Direct,
     2},
    {"RxvtUnicode",
     "urxvt",
     {"urxvt", "-geometry", "80x25+0+0", "-fn", "fixed", "-b", "0", "+sb", "-e"},
     Inside::Direct,
     2,
     true,
     false},
    {"Mlterm", "mlterm", {"mlterm", "--geometry", "80x25+0+0", "-e"}, Inside::Direct, 2, false},
    {"Vte",
     "xfce4-terminal",
     {"xfce4-terminal", "--disable-server", "--geometry", "80x25+0+0", "--hide-menubar",
      "--hide-toolbar", "--hide-scrollbar", "-x"},
     Inside::Direct,
     2},
    {"Konsole",
     "konsole",
     {"konsole", "--nofork", "--hide-menubar", "--hide-tabbar", "-e"},
     Inside::Direct,
     2},
    {"Kitty",
     "kitty",
     {"kitty", "-o", "remember_window_size=no", "-o", "initial_window_width=80c", "-o",
      "initial_window_height=25c", "-o", "window_padding_width=0"},
     Inside::Direct,
     2},
    // alacritty names the cursor colour of its configuration (black for none) whatever OSC 12
    // set: the user's own colour cannot be known, and the end gives it its own (OSC 112).
    {"Alacritty",
     "alacritty",
     {"alacritty", "-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-e"},
     Inside::Direct,
     2,
     true,
     false},
    // Through a link of 150 ms each way every answer comes after the start's wait: the
    // palette is left as it is and the 256-colour cube's nearest entries arrive (#0000AF),
    // but the late answers still put the cursor back.
    {"XtermSlowLink", "xterm", XtermWith({"-tn", "xterm-256color", "-e"}), Inside::Direct, 8, true,
     true, 150},
    {"TmuxInXterm", "tmux", XtermWith({"-tn", "xterm-256color", "-e"}), Inside::Tmux, 2},
    {"ScreenInXterm", "screen", XtermWith({"-tn", "xterm-256color", "-e"}), Inside::Screen, 8},
};

// A rectangle of the screen in pixels.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The part of the picture a cell covers, as its pixels in a row.
std::vector<std::uint32_t> CellPixels(const Picture& p, const Box& cell) {
    std::vector<std::uint32_t> pixels;
    if (cell.x + cell.width > p.width || cell.y + cell.height > p.height) return pixels;
    for (int y = cell.y; y < cell.y + cell.height; ++y)
        for (int x = cell.x; x < cell.x + cell.width; ++x) pixels.push_back(p.at(x, y));
    return pixels;
}

// How a pixel stands to the PC's blue and light grey: the share of grey in a mix of the two
// (glyph edges may mix them), or -1 where it is no such mix.
double GreyShare(std::uint32_t pixel, int maxDistance) {
    const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xFF);
    const double share = std::clamp((r + g) / 340.0, 0.0, 1.0);
    const auto level = static_cast<std::uint32_t>(share * 170 + 0.5);
    const std::uint32_t mix = level << 16 | level << 8 | 0xAA;
    return ColourDistance(pixel, mix) <= maxDistance ? share : -1;
}

// One terminal program with fakecmd in it, run by a script that shows a cell in the terminal's
// own palette blue and its cursor before and after fakecmd, and waits for the test at each step.
class TerminalRun {
  public:
    TerminalRun(const VirtualDisplay& display, const RealTerminal& t, const fs::path& dir)
        : display_(display.name()), dir_(dir), terminal_(t) {
        writeScript();
        std::vector<std::string> argv = t.argv;
        if (t.slowLinkMs > 0)
            argv.insert(argv.end(), {SLOW_LINK_BIN, std::to_string(t.slowLinkMs)});
        const std::string script = (dir / "run.sh").string();
        if (t.inside == Inside::Tmux) {
            writeFile("tmux.conf", "set -g status off\n");
            argv.insert(argv.end(), {"tmux", "-S", (dir / "tmux.sock").string(), "-f",
                                     (dir / "tmux.conf").string(), "new-session"});
        } else if (t.inside == Inside::Screen) {
            writeFile("screenrc", "startup_message off\n");
            argv.insert(argv.end(), {"screen", "-c", (dir / "screenrc").string()});
        }
        argv.push_back(script);
        process_ = std::make_unique<Started>(
            std::move(argv), std::vector<std::string>{"DISPLAY=" + display_, "LANG=C.UTF-8",
                                                      "LC_ALL=C.UTF-8", "TMUX", "STY", "COLORTERM",
                                                      "SCREENDIR=" + (dir / "screens").string(),
                                                      "HOME=" + dir.string(),
                                                      // The sockets a terminal makes for itself
                                                      // (alacritty's) go with the run's folder.
                                                      "XDG_RUNTIME_DIR=" + dir.string()});
        fs::create_directories(dir / "screens");
        fs::permissions(dir / "screens", fs::perms::owner_all);
    }
    ~TerminalRun() {
        if (terminal_.inside == Inside::Tmux) {
            RunCommand({"tmux", "-S", (dir_ / "tmux.sock").string(), "kill-server"});
        }
    }

    bool waitForFile(const std::string& name, int limitMs = 20000) const {
        for (int waited = 0; waited < limitMs; waited += 50) {
            if (fs::exists(dir_ / name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void go() const { writeFile("go", ""); }
    // Whether fakecmd, once started, still runs.
    bool programRunning() const {
        std::istringstream pid(file("pid"));
        int number = 0;
        if (!(pid >> number) || number <= 0) return false;
        std::ifstream stat("/proc/" + std::to_string(number) + "/stat");
        std::string field, state;
        stat >> field >> field >> state;  // the id, the name in brackets, the state
        return !state.empty() && state != "Z";
    }
    std::string file(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Keys go to the window under the pointer, and to the one focused.
    void focus() const {
        x({"xdotool", "mousemove", "40", "40"});
        const std::string found =
            x({"xdotool", "search", "--sync", "--onlyvisible", "--name", "."});
        const std::string window = found.substr(0, found.find('\n'));
        if (!window.empty()) x({"xdotool", "windowfocus", "--sync", window});
    }
    void type(const std::string& text) const { x({"xdotool", "type", "--delay", "30", text}); }
    // Keys one after the other, `delayMs` apart.
    void keys(std::vector<std::string> names, int delayMs = 30) const {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", std::to_string(delayMs)};
        argv.insert(argv.end(), names.begin(), names.end());
        x(std::move(argv));
    }

    Picture shot() const {
        const fs::path path = dir_ / "shot.ppm";
        std::error_code ignored;
        fs::remove(path, ignored);
        x({"import", "-window", "root", "-depth", "8", "ppm:" + path.string()}, 10000);
        return ReadPpm(path);
    }
    // Pictures over about a second: a blinking cursor shows both its phases.
    std::vector<Picture> shotsOverASecond() const {
        std::vector<Picture> shots;
        for (int i = 0; i < 8; ++i) {
            shots.push_back(shot());
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        return shots;
    }

  private:
    void writeFile(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name) << text;
    }
    void writeScript() const {
        writeFile("run.sh",
                  "#!/bin/sh\n"
                  "cd \"$(dirname \"$0\")\"\n"
                  "stty size > size\n"
                  // The user's own settings, made before the run: a palette entry (the blue)
                  // and the cursor colour.
                  "printf '\\033]4;4;rgb:30/50/c0\\033\\\\\\033]12;rgb:00/c0/00\\033\\\\'\n"
                  // Two cells in the terminal's own blue; the cursor below them.
                  "printf '\\033[44m  \\033[0m\\r\\n'\n"
                  ": > before\n"
                  "while [ ! -e go ]; do sleep 0.05; done\n"
                  // fakecmd in the foreground, as the script itself, with its process id noted.
                  "sh -c 'echo $$ > pid && exec \"$0\"' '" FAKECMD_BIN
                  "'\n"
                  "echo $? > status\n"
                  "printf '\\033[2J\\033[H\\033[44m  \\033[0m\\r\\n'\n"
                  ": > after\n"
                  "exec sleep 600\n");
        fs::permissions(dir_ / "run.sh", fs::perms::owner_all);
    }
    std::string x(std::vector<std::string> argv, int limitMs = 5000) const {
        return RunCommand(std::move(argv), {"DISPLAY=" + display_}, limitMs);
    }

    std::string display_;
    fs::path dir_;
    RealTerminal terminal_;
    std::unique_ptr<Started> process_;
};

// The grid on the picture: its cells, and what each holds.
class Grid {
  public:
    Grid(const Box& area, int rows, int cols, int maxDistance)
        : area_(area), rows_(rows), cols_(cols), maxDistance_(maxDistance) {}

    // The grid fakecmd drew: the PC-blue area of the picture, of rows x cols whole cells.
    static std::optional<Grid> find(const Picture& p, int rows, int cols, int maxDistance) {
        Box box{p.width, p.height, 0, 0};
        int right = -1, bottom = -1;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (ColourDistance(p.at(x, y), VgaRgb(kBlue)) > maxDistance) continue;
                box.x = std::min(box.x, x);
                box.y = std::min(box.y, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0 || rows <= 0 || cols <= 0) return std::nullopt;
        box.width = right - box.x + 1;
        box.height = bottom - box.y + 1;
        if (box.width % cols != 0 || box.height % rows != 0) return std::nullopt;
        return Grid(box, rows, cols, maxDistance);
    }

    Box cell(int row, int col) const {
        const int w = area_.width / cols_, h = area_.height / rows_;
        return {area_.x + (col - 1) * w, area_.y + (row - 1) * h, w, h};
    }

    // The share of a cell's pixels that are light grey, whatever the others are (a terminal
    // draws the glyph under a block cursor in a colour of its choice).
    double grey(const Picture& p, int row, int col) const {
        const std::vector<std::uint32_t> pixels = CellPixels(p, cell(row, col));
        const auto count = std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t pixel) {
            return GreyShare(pixel, maxDistance_) > 0.5;
        });
        return pixels.empty() ? 0 : static_cast<double>(count) / static_cast<double>(pixels.size());
    }

    // The share of a cell's pixels that are mostly grey; -1 where one is neither blue, grey nor a
    // mix of the two.
    double inked(const Picture& p, int row, int col) const {
        const std::vector<std::uint32_t> pixels = CellPixels(p, cell(row, col));
        if (pixels.empty()) return -1;
        int grey = 0;
        for (std::uint32_t pixel : pixels) {
            const double share = GreyShare(pixel, maxDistance_);
            if (share < 0) return -1;
            grey += share > 0.5;
        }
        return static_cast<double>(grey) / static_cast<double>(pixels.size());
    }

    // What is wrong with the picture for `rows` of text (the rest blank) and the cursor at
    // row, col, "" when nothing. A cursor is not seen in every picture (it blinks): `cursorSeen`
    // says whether it was.
    // With `cursorLooked` false the cursor's cell is not looked at.
    std::string fault(const Picture& p, const std::vector<std::string>& text, int cursorRow,
                      int cursorCol, bool cursorLooked, bool& cursorSeen) const {
        for (int row = 1; row <= rows_; ++row) {
            const std::string line = row <= static_cast<int>(text.size()) ? text[row - 1] : "";
            for (int col = 1; col <= cols_; ++col) {
                const double ink = inked(p, row, col);
                const bool glyph = col <= static_cast<int>(line.size()) && line[col - 1] != ' ';
                const bool cursor = row == cursorRow && col == cursorCol;
                if (cursor && !cursorLooked) continue;
                std::string problem;
                if (ink < 0)
                    problem = "a colour that is neither the blue nor the grey";
                else if (glyph && ink == 0)
                    problem = "no light grey";
                else if (!glyph && !cursor && ink > 0)
                    problem = "light grey where nothing belongs";
                if (cursor && ink > 0) cursorSeen = true;
                if (!problem.empty())
                    return "row " + std::to_string(row) + " column " + std::to_string(col) + ": " +
                           problem;
            }
        }
        return "";
    }

    // Picture b shows rows first.. of picture a `down` rows lower, but for the cursor's cell.
    bool sameCells(const Picture& a, int first, int last, const Picture& b, int down, int cursorRow,
                   int cursorCol) const {
        for (int row = first; row <= last; ++row)
            for (int col = 1; col <= cols_; ++col)
                if ((row != cursorRow || col != cursorCol) &&
                    CellPixels(a, cell(row, col)) != CellPixels(b, cell(row + down, col)))
                    return false;
        return true;
    }

  private:
    Box area_;
    int rows_, cols_, maxDistance_;
};

// How a cell looked over a second of pictures: its distinct looks.
std::vector<std::vector<std::uint32_t>> LooksOf(const std::vector<Picture>& shots,
                                                const Box& cell) {
    std::vector<std::vector<std::uint32_t>> looks;
    for (const Picture& p : shots) {
        std::vector<std::uint32_t> look = CellPixels(p, cell);
        if (std::find(looks.begin(), looks.end(), look) == looks.end()) looks.push_back(look);
    }
    return looks;
}

// The most a pixel of the cursor's cell stands out, in one channel, from the empty cell beside
// it, over a second of pictures (a blinking cursor is seen in one of them).
int CursorContrast(const std::vector<Picture>& shots, const Box& cursor, const Box& beside) {
    int most = 0;
    for (const Picture& p : shots) {
        const std::vector<std::uint32_t> background = CellPixels(p, beside);
        if (background.empty()) continue;
        for (std::uint32_t pixel : CellPixels(p, cursor))
            most = std::max(most, ColourDistance(pixel, background.front()));
    }
    return most;
}
// A cursor that stands out less than this is not seen: black on a dark grey, say.
constexpr int kVisible = 48;

class TerminalMatrixReal : public ::testing::TestWithParam<RealTerminal> {
  protected:
    // Waits for a picture where the screen shows `text` and the cursor, without a fault; the
    // last fault when none comes.
    std::string waitForScreen(const TerminalRun& run, const Grid& grid,
                              const std::vector<std::string>& text, int cursorRow, int cursorCol,
                              Picture* last = nullptr) {
        std::string fault = "no picture";
        const bool looked = GetParam().drawsUnderline;
        bool cursorSeen = !looked;  // no overwrite cursor to wait for
        for (int i = 0; i < 60 && (!fault.empty() || !cursorSeen); ++i) {
            const Picture p = run.shot();
            fault = grid.fault(p, text, cursorRow, cursorCol, looked, cursorSeen);
            if (fault.empty() && last) *last = p;
            if (!fault.empty() || !cursorSeen)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (fault.empty() && !cursorSeen) fault = "the cursor is never seen";
        return fault;
    }
};

std::string MissingFor(const RealTerminal& t) {
    const std::string x = MissingX();
    if (!x.empty()) return x;
    return FindProgram(t.program).empty() ? t.program : "";
}

TEST_P(TerminalMatrixReal, ScreensKeysAndTheTerminalAsItWas) {
    const RealTerminal& t = GetParam();
    const std::string missing = MissingFor(t);
    if (!missing.empty()) {
        if (std::getenv("CI")) FAIL() << "no " << missing << " (scripts/test.sh installs it)";
        GTEST_SKIP() << "no " << missing << " (scripts/test.sh installs it)";
    }
    char pattern[] = "/tmp/fakecmd-terminal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const RemovedAtEnd dir{pattern};
    const VirtualDisplay display("1280x800x24");
    TerminalRun run(display, t, dir.path);
    ASSERT_TRUE(run.waitForFile("before")) << t.name << " did not start its command";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // drawn and settled
    run.focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // shown as focused
    const std::vector<Picture> before = run.shotsOverASecond();
    run.go();

    // The start screen: its blue area is the grid.
    int rows = 0, cols = 0;
    std::istringstream(run.file("size")) >> rows >> cols;
    std::optional<Grid> grid;
    for (int i = 0; i < 100 && !grid; ++i) {
        grid = Grid::find(run.shot(), rows, cols, t.maxDistance);
        if (!grid) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(grid) << "no blue area of " << rows << " x " << cols << " whole cells";
    EXPECT_EQ(waitForScreen(run, *grid, {"C:\\>"}, 1, 5), "") << "the start screen";
    // Overwrite mode: an underline, a small part of the cell.
    if (t.drawsUnderline) {
        double underline = 0;
        for (const Picture& p : run.shotsOverASecond())
            underline = std::max(underline, grid->inked(p, 1, 5));
        EXPECT_GT(underline, 0.0) << "no cursor in overwrite mode";
        EXPECT_LT(underline, 0.5) << "the overwrite cursor is not an underline";
    }

    run.type("dir");
    run.keys({"Return"});
    Picture afterDir;
    EXPECT_EQ(waitForScreen(run, *grid, kAfterDir, kCursorRow, kCursorCol, &afterDir), "")
        << "after DIR";

    // "xdrz": Left, Del; Home, Del; Right, Ins, "i" (a cursor move ends insert mode); End:
    // "dir". With NumLock on, the keypad's 1 types a 1, which Backspace takes back. After CLS the
    // prompt stands on row 2, and the listing one row lower than the first.
    std::vector<std::string> lowerDir = kAfterDir;
    lowerDir.insert(lowerDir.begin(), "");
    const int lastRow = static_cast<int>(kAfterDir.size());
    run.type("cls");
    run.keys({"Return"});
    EXPECT_EQ(waitForScreen(run, *grid, {"", "C:\\>"}, 2, 5), "") << "after CLS";
    run.type("xdrz");
    run.keys({"KP_Left", "KP_Delete", "KP_Home", "KP_Delete", "KP_Right", "KP_Insert"});
    double block = 0;
    for (int i = 0; i < 20 && block <= 0.5; ++i) {
        block = std::max(block, grid->grey(run.shot(), 2, 6));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_GT(block, 0.5) << "no block cursor in insert mode";
    run.keys({"i", "KP_End", "Num_Lock", "KP_1", "Num_Lock", "BackSpace", "Return"});
    Picture edited;
    EXPECT_EQ(waitForScreen(run, *grid, lowerDir, kCursorRow + 1, kCursorCol, &edited), "")
        << "the edited line";
    EXPECT_TRUE(grid->sameCells(afterDir, 1, lastRow, edited, 1, kCursorRow, kCursorCol))
        << "the edited line was not dir";

    // Esc erases the line; the next key follows it 30 ms later, as a quick typist does: two keys,
    // not Alt with the second.
    run.type("cls");
    run.keys({"Return"});
    EXPECT_EQ(waitForScreen(run, *grid, {"", "C:\\>"}, 2, 5), "") << "after CLS";
    run.type("xyz");
    run.keys({"Escape", "d", "i", "r"}, 30);
    run.keys({"Return"});
    Picture afterEsc;
    EXPECT_EQ(waitForScreen(run, *grid, lowerDir, kCursorRow + 1, kCursorCol, &afterEsc), "")
        << "after Esc";
    EXPECT_TRUE(grid->sameCells(afterDir, 1, lastRow, afterEsc, 1, kCursorRow, kCursorCol))
        << "Esc and the keys after it did not leave dir";

    // The end: the cursor and the palette as they were before the run. The wait after the break
    // throws away the keys that come while it begins: Return is pressed while fakecmd runs,
    // until it has ended.
    run.keys({t.breakKey});
    bool ended = false;
    for (int i = 0; i < 20 && !ended; ++i) {
        if (run.programRunning()) run.keys({"Return"});
        ended = run.waitForFile("after", 1000);
    }
    ASSERT_TRUE(ended) << "fakecmd did not end";
    EXPECT_EQ(run.file("status"), "0\n");
    // The script's last screen is drawn once the program's last output and its own have come
    // through (through tmux or GNU screen, which redraw in their own time): every cell as before
    // the run but for the cursor's. Where a colour was not put back, that never comes, and the
    // checks below say what differs.
    for (int i = 0; i < 100 && !grid->sameCells(before.front(), 1, rows, run.shot(), 0, 2, 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Picture> after = run.shotsOverASecond();
    const auto cursorBefore = LooksOf(before, grid->cell(2, 1));
    const auto cursorAfter = LooksOf(after, grid->cell(2, 1));
    if (cursorBefore.size() == 1) {
        EXPECT_EQ(cursorAfter.size(), 1u) << "the steady cursor blinks";
        if (t.putsCursorColourBack) {
            EXPECT_EQ(cursorAfter, cursorBefore) << "the steady cursor is not as it was";
        }
    } else {
        EXPECT_GT(cursorAfter.size(), 1u) << "the blinking cursor no longer blinks";
    }
    // Where its colour cannot be put back, the cursor still shows on the terminal's background.
    if (!t.putsCursorColourBack) {
        EXPECT_GT(CursorContrast(after, grid->cell(2, 1), grid->cell(2, 2)), kVisible)
            << "the cursor does not show after the end";
    }
    EXPECT_EQ(LooksOf(after, grid->cell(1, 1)), LooksOf(before, grid->cell(1, 1)))
        << "the terminal's own blue is not as it was";
}

std::string realTerminalName(const ::testing::TestParamInfo<RealTerminal>& t) {
    return t.param.name;
}

INSTANTIATE_TEST_SUITE_P(Real, TerminalMatrixReal, ::testing::ValuesIn(kRealTerminals),
                         realTerminalName);

}  // namespace
}  // namespace e2e
