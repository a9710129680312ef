// fakecmd-desktop on a desktop of its own, in a fresh current directory: started, typed at,
// read back from the screen, and ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vga_screen.h"
#include "x_session.h"

namespace desktop_test {

class DesktopRun {
  public:
    // `wrapper` comes before the program on its command line (strace, to slow the disk);
    // `environment` sets variables ("NAME=value") or takes them away (a bare "NAME").
    DesktopRun(const XSession& x, const std::filesystem::path& directory,
               std::vector<std::string> wrapper = {}, std::vector<std::string> environment = {});
    // Prints what the program wrote, where the test has failed.
    ~DesktopRun();

    Process& process() { return *process_; }
    const std::filesystem::path& directory() const { return directory_; }

    // Waits until the screen shows `rows` from row 1 down (each row exactly, rows below blank
    // unless `rest` is true); the screenshot that did, or nothing.
    std::optional<Screenshot> waitForRows(
        const std::vector<std::string>& rows, bool rest = false,
        std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits until `test` holds for the cells on the screen.
    std::optional<TextScreen> waitFor(const std::function<bool(const TextScreen&)>& test,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Types `text` and then presses the keys named in `keys` (xdotool's names).
    void type(const std::string& text, const std::vector<std::string>& keys = {});
    void keys(const std::vector<std::string>& keys);

    // The exit status once the program has ended, within `timeout`.
    std::optional<int> exitStatus(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // At "Hit any key to return to system": presses a key until the program ends, since keys
    // typed while the wait is still coming are thrown away; the exit status.
    std::optional<int> pressAKeyToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    Box box() const;

  private:
    const XSession& x_;
    std::filesystem::path directory_;
    std::filesystem::path log_;
    std::unique_ptr<Process> process_;
};

// A fresh empty directory for one run, removed at the end.
class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace desktop_test
