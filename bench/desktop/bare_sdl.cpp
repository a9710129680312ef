// The yardstick of the desktop edition's idle cost: a bare SDL program, written as a careful SDL
// user would, that shows the same start screen full screen and blinks the same cursor. It loads
// the screen as a 720 x 400 BMP, scales it once into the largest 4:3 box of the window surface,
// and then, at each of the cursor's 114 ms phases, paints the cursor's rectangle and sends only
// that to the screen, sleeping in SDL's event wait in between. Any key or a close ends it.
//
//   bare_sdl SCREEN.bmp CURSOR_X CURSOR_Y
//
// CURSOR_X, CURSOR_Y: the cursor cell's top left in the picture (its lines 14 and 15 blink).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr Uint32 kPhaseMs = 8000 / 70;  // 8 frames of the 70 Hz display

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SCREEN.bmp CURSOR_X CURSOR_Y\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Surface* picture = SDL_LoadBMP(argv[1]);
    // The window's own framebuffer, as fakecmd-desktop takes it: no OpenGL texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          720, 540, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!picture || !window) return 1;
    SDL_ShowCursor(SDL_DISABLE);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]) + 14;
    SDL_Surface* screen = nullptr;
    SDL_Rect box{}, cursor{};
    const SDL_Rect source{x, y, 9, 2};
    // A new or resized window surface (the window going full screen is one): black around the
    // 4:3 box, the picture scaled into it once, and where the cursor's two scan lines stand.
    auto takeSurface = [&] {
        screen = SDL_GetWindowSurface(window);
        box = {0, 0, screen->w, screen->w * 3 / 4};
        if (box.h > screen->h) box = {0, 0, screen->h * 4 / 3, screen->h};
        box.x = (screen->w - box.w) / 2;
        box.y = (screen->h - box.h) / 2;
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        SDL_BlitScaled(picture, nullptr, screen, &box);
        SDL_UpdateWindowSurface(window);
        cursor = {box.x + x * box.w / 720, box.y + y * box.h / 400,
                  (x + 9) * box.w / 720 - x * box.w / 720, (y + 2) * box.h / 400 - y * box.h / 400};
    };
    takeSurface();
    bool shown = false;
    Uint32 next = SDL_GetTicks() + kPhaseMs;
    for (;;) {
        SDL_Event event;
        const Uint32 now = SDL_GetTicks();
        if (SDL_WaitEventTimeout(&event, now < next ? static_cast<int>(next - now) : 0)) {
            if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) break;
            if (event.type == SDL_WINDOWEVENT &&
                (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                takeSurface();
            continue;
        }
        shown = !shown;
        if (shown)
            SDL_FillRect(screen, &cursor, SDL_MapRGB(screen->format, 0xAA, 0xAA, 0xAA));
        else
            SDL_BlitScaled(picture, &source, screen, &cursor);
        SDL_UpdateWindowSurfaceRects(window, &cursor, 1);
        next += kPhaseMs;
    }
    SDL_Quit();
    return 0;
}
