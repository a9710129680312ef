// Helpers for end-to-end tests that look at what the program left on disk and end it.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry below `root` with its kind, permissions, link target and, for regular files, size
// and contents, except the entries in `skip`. A FIFO is only listed: opening it could block.
inline std::string Snapshot(const std::filesystem::path& root,
                            const std::vector<std::filesystem::path>& skip = {}) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        if (std::find(skip.begin(), skip.end(), path) != skip.end()) continue;
        const fs::file_status status = it->symlink_status();
        std::string line = fs::relative(path, root).string() + " type " +
                           std::to_string(static_cast<int>(status.type())) + " mode " +
                           std::to_string(static_cast<int>(status.permissions()));
        if (fs::is_symlink(status)) line += " -> " + fs::read_symlink(path).string();
        if (fs::is_regular_file(status)) {
            line += " size " + std::to_string(fs::file_size(path)) + " [" + ReadFile(path) + "]";
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A fresh directory <tmp>/fakecmd-<name>-XXXXXX with <root>/work for the program, so that the
// directory above the program's is the test's own and can be checked too. Removed at the end.
class TempTree {
  public:
    explicit TempTree(const std::string& name) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/fakecmd-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        std::filesystem::create_directory(work());
    }
    ~TempTree() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    bool made() const { return !root_.empty(); }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path work() const { return root_ / "work"; }

  private:
    std::filesystem::path root_;
};

// Why the tests cannot mount in a private mount namespace here, as the probe found it, or ""
// where they can: that takes root, and a kernel and a root directory that let
// `unshare -m --propagation private` mount a tmpfs.
inline const std::string& PrivateMountsMissing() {
    static const std::string why = []() -> std::string {
        if (geteuid() != 0) return "needs root for a private mount namespace (run as root)";
        std::string dir =
            (std::filesystem::temp_directory_path() / "fakecmd-mount-XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) return "cannot make a folder to mount on";
        const std::string probe =
            "unshare -m --propagation private mount -t tmpfs -o size=16k tmpfs " + dir;
        std::string said;
        int status = -1;
        if (FILE* out = popen((probe + " 2>&1").c_str(), "r")) {
            char buffer[512];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
                said.append(buffer, n);
            status = pclose(out);
        }
        std::filesystem::remove(dir);
        if (status == 0) return "";
        while (!said.empty() && said.back() == '\n') said.pop_back();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
            return "needs unshare for a private mount namespace (install util-linux)";
        std::string found = "runs as root, but a private mount namespace cannot mount here: `" +
                            probe + "` said \"" + said + "\"";
        // unshare makes every mount private from the root down, which only a mount point takes.
        if (said.find("propagation") != std::string::npos)
            found += " (is / a mount point? In a chroot, bind its root onto itself first)";
        return found;
    }();
    return why;
}

inline bool CanMountPrivately() {
    return PrivateMountsMissing().empty();
}

// Whether the program can run without /proc: the sanitizers' runtime reads it at start.
inline bool RunsWithoutProc() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    return true;
}

// The wait before the end discards keys pressed while it starts; press until the program ends.
inline int PressKeyUntilExit(Session& s) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!s.running()) break;
        s.key("Enter");
        const int status = s.waitExit(1000);
        if (status >= 0) return status;
    }
    return s.waitExit(1000);
}

}  // namespace e2e
