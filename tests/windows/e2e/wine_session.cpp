#include "wine_session.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {
namespace {

constexpr int kLightGrey = 7;
constexpr int kBlack = 0;
// Wine starts slower than the Linux program, the first time in a prefix slowest.
constexpr int kWineStartMs = 60000;
// Wine's console draws the buffer on the terminal in its own time.
constexpr int kDrawnMs = 10000;

// A default foreground counts as 7, so it equals an explicit 7 from the other program.
int Foreground(const Cell& cell) {
    return cell.fg == kDefaultColour ? kLightGrey : cell.fg;
}
int Background(const Cell& cell) {
    return cell.bg == kDefaultColour ? kBlack : cell.bg;
}

std::string Where(int row, int col) {
    return "row " + std::to_string(row) + " column " + std::to_string(col);
}

}  // namespace

Options WindowsOptions(Options options) {
    options.argv = {"wine", FAKECMD_WINDOWS_EXE};
    options.startWaitMs = kWineStartMs;
    return options;
}

// Wine's drive Z: is the root of the Unix file system.
std::string WindowsPath(std::string path) {
    // The path must be absolute: "/tmp/a.exe" becomes "Z:\tmp\a.exe".
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

Options ProbedWindowsOptions(Options options) {
    options = WindowsOptions(std::move(options));
    // Replaces the argv just set by WindowsOptions, keeping its start wait. The probe passes its
    // argument to CreateProcessW, hence the Windows form of the path.
    options.argv = {"wine", FAKECMD_WINDOWS_PROBE, WindowsPath(FAKECMD_WINDOWS_EXE)};
    return options;
}

Options LinuxOptions(Options options) {
    options.argv = {FAKECMD_BIN};
    return options;
}

// A run that never shows the prompt fails the test here, with how it ended: Wine has been seen,
// once on a busy machine, to end at once with nothing on the screen.
std::unique_ptr<Session> StartAtPrompt(const Options& options) {
    auto session = std::make_unique<Session>(options);
    if (!session->waitForText(1, "C:\\>", kWineStartMs)) {
        const int status = session->waitExit(0);
        ADD_FAILURE() << "no prompt from " << options.argv.back() << ": "
                      << (status < 0 ? std::string("still running")
                                     : "ended with status " + std::to_string(status))
                      << ", having written " << session->bytesReceived() << " bytes; the screen:\n"
                      << session->screenText();
    }
    session->settle();
    return session;
}

std::string ScreenDifference(const Session& linux, const Session& windows) {
    // Rows and columns count from 1, and the Linux screen sets the bounds.
    for (int r = 1; r <= linux.rows(); ++r) {
        for (int c = 1; c <= linux.cols(); ++c) {
            const Cell a = linux.cell(r, c), b = windows.cell(r, c);
            if (a.glyph != b.glyph)
                return Where(r, c) + ": \"" + a.glyph + "\" on Linux, \"" + b.glyph + "\"";
            if (Foreground(a) != Foreground(b) || Background(a) != Background(b))
                return Where(r, c) + ": colours " + std::to_string(Foreground(a)) + " on " +
                       std::to_string(Background(a)) + " on Linux, " +
                       std::to_string(Foreground(b)) + " on " + std::to_string(Background(b));
        }
    }
    // Reached only when all cells match, so a cell difference is reported before a cursor one.
    const Cursor a = linux.cursor(), b = windows.cursor();
    if (a.row != b.row || a.col != b.col)
        return "the cursor at " + Where(a.row, a.col) + " on Linux, " + Where(b.row, b.col);
    return "";
}

std::string DifferenceOnceDrawn(Session& linux, Session& windows) {
    linux.settle();
    windows.waitUntil([&] { return ScreenDifference(linux, windows).empty(); }, kDrawnMs);
    // Compared afresh, so a wait that timed out still yields the text of what differs.
    return ScreenDifference(linux, windows);
}

}  // namespace e2e
