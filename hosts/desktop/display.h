// The monitor as the PC's VGA screen: one SDL window, full screen on the desktop by default,
// showing the 720 x 400 text mode scaled into its largest 4:3 box, black outside. Alt+Enter
// makes it a window of a whole multiple of 720 x 540 and back. Only what changed is painted and
// sent to the screen. The desktop's own display mode is never changed.
#pragma once

#include <SDL_video.h>

#include <optional>
#include <vector>

#include "pc/frame.h"
#include "pc/scaled_picture.h"
#include "pc/vga_painter.h"

namespace hosts::desktop {

class Display {
  public:
    // Opens the window; throws DisplayError when there is no display to open it on.
    explicit Display(const pc::VgaFont& font);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Brings the screen up to `frame` in blink phase `phase`.
    void show(const pc::Frame& frame, pc::BlinkPhase phase);
    // Full screen to a window and back; the next show paints everything.
    void toggleFullScreen();
    // The window's pixels are lost or resized: the next show paints everything.
    void invalidate();
    // Closes the window; nothing is shown afterwards.
    void close();
    // Whether what it shows changes with the blink phase.
    bool blinks() const { return painter_.blinks(); }

  private:
    // Where the scaled picture goes: the window's own surface when it holds 32-bit XRGB pixels,
    // else a surface of that form that is converted into the window's on the way.
    struct Target {
        SDL_Surface* surface = nullptr;
        SDL_Surface* window = nullptr;
        pc::PixelBuffer pixels;
    };

    std::optional<Target> target();
    void update(const Target& to, const std::vector<SDL_Rect>& rects);

    SDL_Window* window_ = nullptr;
    std::vector<std::uint32_t> picture_;  // 720 x 400, XRGB
    pc::PixelBuffer pictureBuffer_;
    pc::VgaPainter painter_;
    std::optional<pc::ScaledPicture> scaled_;
    SDL_Surface* windowSurface_ = nullptr;  // the one the picture was last scaled into
    SDL_Surface* converted_ = nullptr;      // for a window that is not 32-bit XRGB
    bool fresh_ = true;  // the surface shows nothing yet: all of it goes to the screen
    std::vector<SDL_Rect> rects_;
};

struct DisplayError {
    const char* what;
};

}  // namespace hosts::desktop
