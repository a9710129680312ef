// The terminal the program runs in: which descriptors reach it, its size, what it can do, and
// taking it over for the run and putting it back at the end (the record of what is changed and
// the signal ends are in restore.h and signals.h).
#pragma once

#include <optional>
#include <string_view>

#include "hosts/posix/keyboard.h"
#include "terminal/capabilities.h"
#include "terminal/render/renderer.h"
#include "terminal/start_replies.h"

namespace hosts::posix {

struct TerminalSize {
    int rows;
    int cols;
};

class Terminal {
  public:
    // Finds the terminal: the screen goes to the standard output when that is a terminal, else
    // to the controlling terminal if one can be opened (at descriptor 3 or above); keys come
    // from the standard input when that is a terminal. Reads the terminal's capabilities.
    Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool inputIsTerminal() const { return inputIsTerminal_; }
    bool outputIsTerminal() const { return outputIsTerminal_; }
    int screenFd() const { return screenFd_; }      // -1: the screen is shown nowhere
    int keyboardFd() const { return keyboardFd_; }  // -1: keys come from a redirected input
    std::optional<TerminalSize> size() const;
    const terminal::Capabilities& capabilities() const { return capabilities_; }
    // How the renderer draws on this terminal.
    terminal::render::RendererOptions rendererOptions() const;

    // When the screen would go to a terminal that cannot place its cursor, says so in one line
    // on the standard error and ends the program with status 2, the terminal untouched.
    void requireCursorAddressing() const;

    // The signal handlers that put it all back, raw mode on every terminal in use, the
    // questions of the start (answered through `keyboard`, which may be null: then nothing is
    // asked), and the enter sequence.
    void takeOver(Keyboard* keyboard);
    // The normal end: the cursor shown at `row`, `col` (kept within the terminal), every mode
    // and the termios as they were found.
    void putBack(int row, int col);
    // The same with the cursor left where it stands, for an end before the first frame.
    void putBackUndrawn();
    void write(std::string_view bytes) const;

  private:
    void askAtStart(Keyboard& keyboard);
    void believe(std::string_view reply);

    bool inputIsTerminal_;
    bool outputIsTerminal_;
    int screenFd_ = -1;
    int keyboardFd_ = -1;
    terminal::Capabilities capabilities_;
    terminal::StartReplies replies_;
    bool started_ = false;  // the start-up wait is over: a late answer changes the record
};

}  // namespace hosts::posix
