// The window of fakecmd-desktop.exe: the PC's 720 x 400 text screen, painted by the VGA painter
// and shown in the largest 4:3 box of the window, nearest pixel for pixel, black around it. Full
// screen on the monitor it starts on, without a frame or a mouse pointer; Alt+Enter switches to
// a window (a whole multiple of 720 x 540) and back. It takes the keys, sounds nothing (the host
// beeps) and waits for messages between keys, frames and blink changes. Its close, a log-off or
// a shut-down end the run: the scratch file closed, the process gone.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/windows/window_link.h"
#include "pc/scaled_picture.h"
#include "pc/vga_painter.h"

namespace hosts::windows {

class Window {
  public:
    Window(const pc::VgaFont& font, WindowLink& link);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Shows the window and handles its messages; returns only if the message loop ends, which
    // no end of the run waits for.
    void run();

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    // A key press that is a PC key without a character, or Alt+Enter, taken before the system
    // makes a character of it. False leaves it to the system.
    bool takeKeyDown(const MSG& message);
    void takeCharacter(WPARAM w, LPARAM l);

    void switchScreen();
    void enterFullScreen();
    void enterWindow();
    // A surface of the client area's size, black, and the whole picture painted again.
    void newSurface();
    // Paints what changed (a new frame, a blink) and asks the system to show it.
    void repaint();
    void scheduleBlink();
    void paintWindow();
    [[noreturn]] void endFromOutside();

    HWND window_ = nullptr;
    bool fullScreen_ = true;
    WindowLink& link_;
    pc::Frame frame_;
    std::vector<std::uint32_t> picture_;
    pc::PixelBuffer pictureBuffer_;
    pc::VgaPainter painter_;
    std::optional<pc::ScaledPicture> scaled_;
    HDC surfaceDc_ = nullptr;
    HBITMAP surface_ = nullptr;
    HGDIOBJ surfaceWas_ = nullptr;
    pc::PixelBuffer surfacePixels_;
    bool fresh_ = true;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace hosts::windows
