// The host of a real run: the screen drawn on the terminal, keys from its keyboard or bytes
// from a redirected standard input, and printed text on a redirected standard output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/host.h"
#include "hosts/posix/keyboard.h"
#include "hosts/posix/terminal.h"
#include "terminal/render/renderer.h"

namespace hosts::posix {

class TerminalHost : public console::Host {
  public:
    TerminalHost();

    // The grid size for the run: the terminal's at start, 80 x 25 when it cannot be read.
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    void show(pc::Frame& frame) override;
    void writeOutput(std::string_view bytes) override;
    std::optional<pc::Key> readKey() override;
    bool keyWaiting() override;
    void discardTypedAhead() override;
    bool inputIsConsole() const override { return terminal_.inputIsTerminal(); }
    bool outputIsConsole() const override { return terminal_.outputIsTerminal(); }
    void restore(int row, int col) override;
    void writeErrorLine(std::string_view line) override;
    std::uintptr_t loadAddress() const override;
    // Puts the terminal back before anything was drawn: the cursor stays where it is.
    void putBackUndrawn();

  private:
    void catchUpWithSignals();
    std::optional<pc::Key> readRedirectedByte();

    hosts::posix::Terminal terminal_;
    terminal::render::Renderer renderer_;
    std::unique_ptr<hosts::posix::Keyboard> keyboard_;
    pc::Frame* lastFrame_ = nullptr;
    int rows_ = 25;
    int cols_ = 80;
    std::string out_;
    std::string input_;  // bytes read ahead from a redirected standard input
    std::size_t inputAt_ = 0;
    bool inputEnded_ = false;
};

}  // namespace hosts::posix
