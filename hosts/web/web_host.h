// The host of a run in a web page: the page draws the console's frame itself, cell by cell, as
// the VGA text mode shows it, and hands over the key presses it receives. The page is always
// the console: nothing is redirected.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/host.h"
#include "hosts/web/typing_field.h"
#include "terminal/input/key_input.h"

namespace hosts::web {

// The page's grid, whatever the size of the window: the page scales the screen to fit it.
inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

class WebHost : public console::Host {
  public:
    WebHost();

    void show(pc::Frame& frame) override;
    void writeOutput(std::string_view bytes) override;
    std::optional<pc::Key> readKey() override;
    bool keyWaiting() override;
    void discardTypedAhead() override;
    void typingRefused(std::size_t count) override;
    bool inputIsConsole() const override { return true; }
    bool outputIsConsole() const override { return true; }
    void restore(int row, int col) override;
    std::uintptr_t loadAddress() const override;

  private:
    // What takeKeyPresses is asked for: whether a key waits, or the next key.
    enum class Asking : std::uint8_t { IfWaiting, ForKey };
    void takeKeyPresses(Asking asking);
    bool mayTakeBack(Asking asking);
    void queue(pc::Key key);
    TypingField::KeyNumber firstUnread() const { return queued_ - keys_.queued(); }

    terminal::input::KeyInput keys_;
    TypingField field_;
    TypingField::KeyNumber queued_ = 0;  // the keys queued so far
    // The text field took a character back; the Backspace waits until the editor has read and
    // entered every key before it, so that it knows whether that character reached the line.
    bool takeBackHeld_ = false;
    bool editorAnswered_ = false;  // told once, since then, that no key waits
    std::vector<pc::Cell> shown_;  // the cells of the last frame the page was given
};

}  // namespace hosts::web
