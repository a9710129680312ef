/*
 * Runs the window on a message loop: key messages become PC keys pushed into the link, and frames
 * taken from the link become pixels. A frame passes through two pictures: the painter draws its
 * changed cells at 720 x 400, and those parts are scaled into a surface of the client area's size.
 * WM_PAINT only copies from that surface, so the system can ask for any part again without a new
 * frame. Each change of size replaces the surface and has everything painted afresh. Blinking runs
 * on a timer that repaint sets again each time.
 */
#include "hosts/windows/window.h"

#include <algorithm>

#include "hosts/windows/files.h"
#include "hosts/windows/window_keys.h"
#include "pc/palette.h"

namespace hosts::windows {
namespace {

constexpr wchar_t kClassName[] = L"fakecmd";
constexpr wchar_t kTitle[] = L"fakecmd";
constexpr int kPictureWidth = 80 * pc::kCellWidth;    // 720
constexpr int kPictureHeight = 25 * pc::kCellHeight;  // 400
// What a monitor shows the picture at: 4:3, so a window is a whole multiple of this.
constexpr int kShownWidth = 720;
constexpr int kShownHeight = 540;
constexpr std::uint32_t kBlack = 0;
constexpr UINT_PTR kBlinkTimer = 1;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFullScreenStyle = WS_POPUP;

// A 32-bit DIB pixel is 0x00RRGGBB, as the VGA colours are written.
pc::PixelColours VgaPixels() {
    pc::PixelColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = pc::kVgaRgb[i];
    return colours;
}

// GetKeyState answers for the moment of the message being handled, not for the keyboard as it is
// now, so a modifier released since then still counts. The top bit means held down.
bool Down(int virtualKey) {
    return GetKeyState(virtualKey) & 0x8000;
}

// The modifiers held with a key message, in the bits of a console key event; `l` is the
// message's: bit 24 marks the grey keys beside the keypad.
std::uint32_t ControlStateOf(LPARAM l) {
    std::uint32_t state = 0;
    if (Down(VK_SHIFT)) state |= SHIFT_PRESSED;
    if (Down(VK_LCONTROL)) state |= LEFT_CTRL_PRESSED;
    if (Down(VK_RCONTROL)) state |= RIGHT_CTRL_PRESSED;
    if (Down(VK_LMENU)) state |= LEFT_ALT_PRESSED;
    if (Down(VK_RMENU)) state |= RIGHT_ALT_PRESSED;
    if (GetKeyState(VK_NUMLOCK) & 1) state |= NUMLOCK_ON;
    if (l & (1 << 24)) state |= ENHANCED_KEY;
    return state;
}

std::uint16_t ScanCodeOf(LPARAM l) {
    return static_cast<std::uint16_t>((l >> 16) & 0xFF);
}

// The low 16 bits of the message count the presses merged into it while the key was held; a count
// of 0 is still one press.
int RepeatsOf(LPARAM l) {
    return std::max(1, static_cast<int>(l & 0xFFFF));
}

MONITORINFO MonitorOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info;
}

int WidthOf(const RECT& r) {
    return r.right - r.left;
}
int HeightOf(const RECT& r) {
    return r.bottom - r.top;
}

}  // namespace

// pictureBuffer_ points into picture_, so picture_ has to be declared first and never resized. The
// window is created hidden, with `this` as its creation parameter for Procedure to pick up; run
// shows it.
Window::Window(const pc::VgaFont& font, WindowLink& link)
    : link_(link),
      picture_(static_cast<std::size_t>(kPictureWidth * kPictureHeight), kBlack),
      pictureBuffer_{picture_.data(), kPictureWidth, kPictureHeight, kPictureWidth},
      painter_(font, VgaPixels()) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
    window_ =
        CreateWindowExW(0, kClassName, kTitle, kFullScreenStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        kShownWidth, kShownHeight, nullptr, nullptr, windowClass.hInstance, this);
}

void Window::run() {
    enterFullScreen();
    SetForegroundWindow(window_);
    link_.tell(window_);
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error, so the comparison with 0 ends the loop
    // on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // TranslateMessage would queue a character message for the press. A key taken here skips
        // it, so it is not pushed a second time by takeCharacter.
        if (takeKeyDown(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Messages arrive while CreateWindowExW is still running, before its result is in window_.
// WM_NCCREATE therefore stores the handle and ties the object to the window; whatever comes before
// it goes to the system's default handling.
LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT Window::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case kFrameWaits:
        case WM_TIMER:
            repaint();
            return 0;
        case WM_SIZE:
            newSurface();
            return 0;
        case WM_PAINT:
            paintWindow();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the surface covers the whole client area
        case WM_SETCURSOR:
            // A PC in text mode has no mouse pointer; a window keeps it for its frame.
            if (fullScreen_ && LOWORD(l) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        // The message counts as handled even when no key comes of it: the default handling of
        // WM_SYSCHAR would look for a menu and beep.
        case WM_CHAR:
        case WM_SYSCHAR:
            takeCharacter(w, l);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the window as everywhere on Windows; Alt and F10 alone open no menu.
            if (w == VK_F4) break;
            return 0;
        case WM_SYSKEYUP:
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // The parameter is zero when the session does not end after all, for instance because
            // another program refused; the run then goes on.
            if (w) endFromOutside();
            return 0;
        case WM_CLOSE:
            endFromOutside();
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

bool Window::takeKeyDown(const MSG& message) {
    if (message.hwnd != window_ ||
        (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN))
        return false;
    const auto virtualKey = static_cast<std::uint16_t>(message.wParam);
    const std::uint32_t state = ControlStateOf(message.lParam);
    if (SwitchesTheWindow(virtualKey, state)) {
        // Held down, Alt+Enter repeats: only the first press switches.
        if (!(message.lParam & (1 << 30))) switchScreen();
        return true;
    }
    // Left to the system, Alt+F4 reaches handle as WM_SYSKEYDOWN and from there becomes WM_CLOSE.
    // The test must come before KeyOfKeyDown, which could otherwise take F4 as a PC key.
    if (virtualKey == VK_F4 && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))) return false;
    std::optional<pc::Key> key = KeyOfKeyDown(virtualKey, ScanCodeOf(message.lParam), state);
    if (!key) return false;
    for (int i = 0; i < RepeatsOf(message.lParam); ++i) link_.push(*key);
    return true;
}

void Window::takeCharacter(WPARAM w, LPARAM l) {
    std::optional<pc::Key> key = KeyOfCharacter(static_cast<char16_t>(w), ControlStateOf(l));
    if (!key) return;
    for (int i = 0; i < RepeatsOf(l); ++i) link_.push(*key);
}

void Window::switchScreen() {
    if (fullScreen_)
        enterWindow();
    else
        enterFullScreen();
}

void Window::enterFullScreen() {
    fullScreen_ = true;
    // rcMonitor is the whole monitor, taskbar included, where enterWindow uses rcWork, which
    // leaves the taskbar out. The new style shows only once SetWindowPos is called with
    // SWP_FRAMECHANGED; the change of size then brings WM_SIZE and with it a new surface.
    const RECT monitor = MonitorOf(window_).rcMonitor;
    SetWindowLongPtrW(window_, GWL_STYLE, kFullScreenStyle);
    SetWindowPos(window_, HWND_TOP, monitor.left, monitor.top, WidthOf(monitor), HeightOf(monitor),
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// The largest whole multiple of 720 x 540 that fits the monitor's free area with the frame
// around it (1 where even that does not fit), in the middle of that area.
void Window::enterWindow() {
    fullScreen_ = false;
    const RECT work = MonitorOf(window_).rcWork;
    RECT frame{0, 0, kShownWidth, kShownHeight};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    const int extraWidth = WidthOf(frame) - kShownWidth;
    const int extraHeight = HeightOf(frame) - kShownHeight;
    // With a free area of 2560 x 1400 and a frame that adds 16 x 39, the width allows 2544 / 720 =
    // 3 and the height 1361 / 540 = 2. The scale is 2 and the window 1456 x 1119, placed 552 from
    // the left and 140 from the top of the area.
    const int scale = std::max(1, std::min((WidthOf(work) - extraWidth) / kShownWidth,
                                           (HeightOf(work) - extraHeight) / kShownHeight));
    const int width = scale * kShownWidth + extraWidth;
    const int height = scale * kShownHeight + extraHeight;
    SetWindowLongPtrW(window_, GWL_STYLE, kWindowStyle);
    SetWindowPos(window_, HWND_TOP, work.left + (WidthOf(work) - width) / 2,
                 work.top + (HeightOf(work) - height) / 2, width, height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void Window::newSurface() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = WidthOf(client), height = HeightOf(client);
    if (surfaceDc_) {
        // A bitmap cannot be deleted while a device context holds it, so the context gets its
        // first bitmap back before the surface goes.
        SelectObject(surfaceDc_, surfaceWas_);
        DeleteObject(surface_);
        DeleteDC(surfaceDc_);
        surfaceDc_ = nullptr;
        surface_ = nullptr;
    }
    // The pixels belong to the deleted bitmap. The empty buffer also tells repaint that there is
    // nothing to paint on, as while the window is minimised.
    surfacePixels_ = {};
    if (width <= 0 || height <= 0) return;  // minimised
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    surface_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!surface_) return;
    surfaceDc_ = CreateCompatibleDC(nullptr);
    surfaceWas_ = SelectObject(surfaceDc_, surface_);
    surfacePixels_ = {static_cast<std::uint32_t*>(bits), width, height, width};
    scaled_.emplace(kPictureWidth, kPictureHeight, pc::LargestBox(width, height));
    // The new surface holds none of the picture, so the painter must forget what it has already
    // painted; fresh_ has repaint fill the black outside the box as well.
    painter_.invalidate();
    fresh_ = true;
    repaint();
}

void Window::repaint() {
    link_.take(frame_);
    // Before the first frame fresh_ stays set, so that frame still gets the black border and a
    // full repaint.
    if (!surfacePixels_.pixels || frame_.cells.empty()) return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start_)
                         .count();
    if (fresh_) {
        pc::FillOutside(scaled_->box(), kBlack, surfacePixels_);
        InvalidateRect(window_, nullptr, FALSE);
    }
    // Only the spans the painter reports are scaled and marked for WM_PAINT. On a fresh surface
    // the whole window is marked already, so the single parts are not.
    for (const pc::CellSpan& span : painter_.paint(frame_, pc::BlinkPhaseAt(now), pictureBuffer_)) {
        const pc::PixelRect written =
            scaled_->copy(pictureBuffer_, pc::PartOf(span), surfacePixels_);
        const RECT rect{written.x, written.y, written.x + written.width,
                        written.y + written.height};
        if (!fresh_) InvalidateRect(window_, &rect, FALSE);
    }
    fresh_ = false;
    scheduleBlink();
}

// A timer only while something blinks, set for just past the next change.
void Window::scheduleBlink() {
    if (!painter_.blinks()) {
        KillTimer(window_, kBlinkTimer);
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start_)
                         .count();
    // With the next change 12300 microseconds away this gives 12 + 1 = 13 ms. Rounded down to 12,
    // the timer could fire before the change and find the old phase. Setting the same timer again
    // replaces the earlier wait.
    const std::int64_t waitMs = (pc::NextBlinkChange(now) - now) / 1000 + 1;
    SetTimer(window_, kBlinkTimer, static_cast<UINT>(std::max<std::int64_t>(waitMs, 1)), nullptr);
}

void Window::paintWindow() {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even without a surface: they mark the area as painted, and
    // without them WM_PAINT would come again and again.
    HDC dc = BeginPaint(window_, &paint);
    if (surfaceDc_) {
        const RECT& r = paint.rcPaint;
        BitBlt(dc, r.left, r.top, WidthOf(r), HeightOf(r), surfaceDc_, r.left, r.top, SRCCOPY);
    }
    EndPaint(window_, &paint);
}

// The same end as the console edition's from outside: the scratch file closed where it stands
// (0 or 2 bytes), and the process gone at once. The window's own close is the program's way
// out, so it ends with 0.
void Window::endFromOutside() {
    // This has to come first, since ExitProcess does not return and runs no destructors of objects
    // on the stack.
    CloseOpenFilesFromSignal();
    ExitProcess(0);
}

}  // namespace hosts::windows
