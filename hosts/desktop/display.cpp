#include "hosts/desktop/display.h"

#include <SDL.h>

#include <algorithm>

#include "pc/palette.h"

namespace hosts::desktop {
namespace {

constexpr int kPictureWidth = 80 * pc::kCellWidth;    // 720
constexpr int kPictureHeight = 25 * pc::kCellHeight;  // 400
// What the monitor shows the picture at: 4:3, so a window is a whole multiple of this.
constexpr int kShownWidth = 720;
constexpr int kShownHeight = 540;
constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_RGB888;  // 32-bit XRGB, as the painter paints
constexpr std::uint32_t kBlack = 0;

pc::PixelColours VgaPixels() {
    pc::PixelColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = pc::kVgaRgb[i];
    return colours;
}

// The largest whole multiple of 720 x 540 that fits the desktop's free area with the window's
// frame around it; 1 where even that does not fit.
int WindowScale(SDL_Window* window) {
    SDL_Rect usable{0, 0, kShownWidth, kShownHeight};
    SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &usable);
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    const int across = (usable.w - left - right) / kShownWidth;
    const int down = (usable.h - top - bottom) / kShownHeight;
    return std::max(1, std::min(across, down));
}

SDL_Rect RectOf(pc::PixelRect rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

Display::Display(const pc::VgaFont& font)
    : picture_(static_cast<std::size_t>(kPictureWidth * kPictureHeight), kBlack),
      pictureBuffer_{picture_.data(), kPictureWidth, kPictureHeight, kPictureWidth},
      painter_(font, VgaPixels()) {
    // The window's own framebuffer (shared memory on X11), not a texture that SDL would draw
    // through OpenGL: under a software renderer that costs a thread per core and a draw of the
    // whole screen at every blink of the cursor.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ =
        SDL_CreateWindow("fakecmd", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kShownWidth,
                         kShownHeight, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_INPUT_FOCUS);
    if (!window_) throw DisplayError{SDL_GetError()};
    // A PC in text mode has no mouse pointer.
    SDL_ShowCursor(SDL_DISABLE);
}

Display::~Display() {
    close();
}

void Display::close() {
    if (converted_) SDL_FreeSurface(converted_);
    converted_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void Display::invalidate() {
    windowSurface_ = nullptr;
}

void Display::toggleFullScreen() {
    if (!window_) return;
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    if (full) {
        const int scale = WindowScale(window_);
        SDL_SetWindowSize(window_, scale * kShownWidth, scale * kShownHeight);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    invalidate();
}

// A new or resized window surface gets a new box, black around it, and the whole picture.
std::optional<Display::Target> Display::target() {
    SDL_Surface* window = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!window) return std::nullopt;
    if (window != windowSurface_ || !scaled_ ||
        scaled_->box() != pc::LargestBox(window->w, window->h)) {
        if (converted_) SDL_FreeSurface(converted_);
        converted_ =
            window->format->format == kPixelFormat
                ? nullptr
                : SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, kPixelFormat);
        windowSurface_ = window;
        scaled_.emplace(kPictureWidth, kPictureHeight, pc::LargestBox(window->w, window->h));
        painter_.invalidate();
        fresh_ = true;
    }
    SDL_Surface* surface = converted_ ? converted_ : window;
    if (surface->format->format != kPixelFormat) return std::nullopt;
    return Target{
        surface,
        window,
        {static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4}};
}

void Display::show(const pc::Frame& frame, pc::BlinkPhase phase) {
    const std::optional<Target> to = target();
    if (!to) return;
    rects_.clear();
    if (fresh_) {
        pc::FillOutside(scaled_->box(), kBlack, to->pixels);
        rects_.push_back({0, 0, to->pixels.width, to->pixels.height});
    }
    for (const pc::CellSpan& span : painter_.paint(frame, phase, pictureBuffer_)) {
        const pc::PixelRect written = scaled_->copy(pictureBuffer_, pc::PartOf(span), to->pixels);
        if (!fresh_) rects_.push_back(RectOf(written));
    }
    fresh_ = false;
    update(*to, rects_);
}

void Display::update(const Target& to, const std::vector<SDL_Rect>& rects) {
    if (to.surface != to.window)
        for (SDL_Rect rect : rects) SDL_BlitSurface(to.surface, &rect, to.window, &rect);
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace hosts::desktop
