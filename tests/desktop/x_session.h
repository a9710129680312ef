// A desktop of its own for each test: an Xvfb X server on a free display number with the openbox
// window manager, programs started on it, keys typed through the X server by xdotool, and the
// screen read back pixel for pixel (all of it by ImageMagick's import, small parts fast by
// XGetImage for timing).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop_test {

// A program started in a process group of its own, its output in a file; ended (the whole
// group) when the object goes.
class Process {
  public:
    Process(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            const std::filesystem::path& directory, const std::filesystem::path& log,
            int keepFd = -1);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // The wait status once it has ended, waiting at most `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

class XSession {
  public:
    // A screen of `width` x `height` pixels, 24 bits deep, with openbox running on it.
    XSession(int width, int height, const std::filesystem::path& logs);
    ~XSession();

    const std::string& display() const { return display_; }
    pid_t serverPid() const { return server_->pid(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // DISPLAY and the rest of the test's environment for a program on this desktop.
    std::vector<std::string> environment() const;

    // Runs xdotool with `args` (as `xdotool key ctrl+Pause`); false when it failed.
    bool xdotool(const std::vector<std::string>& args) const;
    // Runs any program on this display and waits for it; its exit status.
    int run(const std::vector<std::string>& args) const;
    // The whole screen, by import.
    Screenshot screenshot() const;
    // A rectangle of the screen, straight from the X server.
    Screenshot grab(int x, int y, int width, int height) const;

  private:
    struct Connection;

    std::filesystem::path logs_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::unique_ptr<Connection> connection_;
    std::string display_;
    int width_;
    int height_;
};

// Whether the programs the desktop tests need are installed; else what to install.
std::optional<std::string> MissingDesktopTools();

}  // namespace desktop_test
