// The terminal the program runs in: which descriptors reach it, its size and capabilities, raw
// mode, and putting it back at every end, including ends from outside by a signal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TerminalSize {
    int rows;
    int cols;
};

class Terminal {
  public:
    // Finds the terminal: the screen goes to the standard output when that is a terminal, else
    // to the controlling terminal if one can be opened; keys come from the standard input when
    // that is a terminal.
    Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool inputIsTerminal() const { return inputIsTerminal_; }
    bool outputIsTerminal() const { return outputIsTerminal_; }
    int screenFd() const { return screenFd_; }      // -1: the screen is shown nowhere
    int keyboardFd() const { return keyboardFd_; }  // -1: keys come from a redirected input
    std::optional<TerminalSize> size() const;

    bool utf8() const { return utf8_; }
    bool truecolor() const { return truecolor_; }
    bool linuxConsole() const { return linuxConsole_; }

    // Raw mode on every terminal in use, and the handlers that put it back on a signal.
    // `enter` is written now and again after a stop.
    void takeOver(std::string_view enter);
    // Puts the modes back as they were found.
    void restoreModes();
    void write(std::string_view bytes) const;

    // Set by the signal handlers; each read clears it.
    static bool TakeResized();
    static bool TakeContinued();
    // Ends the process by `signal` the way an end from outside does: terminal restored,
    // scratch file closed.
    [[noreturn]] static void EndBySignal(int signal);

  private:
    bool inputIsTerminal_;
    bool outputIsTerminal_;
    int screenFd_ = -1;
    int keyboardFd_ = -1;
    bool utf8_ = false;
    bool truecolor_ = false;
    bool linuxConsole_ = false;
};

}  // namespace platform
