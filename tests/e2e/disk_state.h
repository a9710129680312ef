// Helpers for end-to-end tests that look at what the program left on disk and end it.
#pragma once

#include <algorithm>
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
