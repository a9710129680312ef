// The host of a run in a web page: the screen goes to the page's terminal (xterm.js, which
// reads the same escape sequences as a real one) and keys come from it. The page is always the
// console: nothing is redirected.
#pragma once

#include <optional>
#include <string>

#include "console/host.h"
#include "terminal/input/key_input.h"
#include "terminal/renderer.h"

namespace web {

// The page's grid, whatever the size of the window: the page scales it to fill the window.
inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

class WebHost : public console::Host {
  public:
    WebHost();

    void show(platform::Frame& frame) override;
    void writeOutput(std::string_view bytes) override;
    std::optional<platform::Key> readKey() override;
    bool keyWaiting() override;
    void discardTypedAhead() override;
    bool inputIsConsole() const override { return true; }
    bool outputIsConsole() const override { return true; }
    void restore(int row, int col) override;

  private:
    void takeTypedBytes();
    void endEscapeWaitIfOver();

    platform::Renderer renderer_;
    // The page's terminal sends the bytes of a key press in one piece, as a terminal does.
    platform::KeyInput keyboard_;
    std::string out_;
};

}  // namespace web
