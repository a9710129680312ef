// fakecmd in a real xterm on a virtual X display: DIR typed through the X server, the picture
// read back pixel by pixel. The 80x25 area is the PC's blue, except the glyphs in light grey,
// and the cursor under the prompt is light grey too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        server_ = std::make_unique<Started>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                     "640x400x24"},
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
        std::istringstream geometry(x({"xdotool", "getwindowgeometry", "--shell", window_}));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("WIDTH=", 0) == 0) width_ = std::atoi(line.c_str() + 6);
            if (line.rfind("HEIGHT=", 0) == 0) height_ = std::atoi(line.c_str() + 7);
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
        for (int i = 0; i < 100 && !promptDrawn(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        xterm.type("dir");
        xterm.key("Return");
        // The cursor blinks: look again until a picture shows everything right. A wrong pixel
        // seen on the way is the fault to report, over a cursor missing in its off phase.
        std::string fault = "no picture", pixelFault;
        for (int i = 0; i < 30 && !fault.empty(); ++i) {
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

}  // namespace
}  // namespace e2e
