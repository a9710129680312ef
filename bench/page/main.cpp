// Writes docs/benchmarks.md from its template and a run's saved output, or checks that the page
// is what they make (bench/page/page.h says how).
//   benchmarks_page TEMPLATE RUN_OUTPUT PAGE           writes PAGE
//   benchmarks_page --check TEMPLATE RUN_OUTPUT PAGE   fails where PAGE is not what they make
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "bench/page/page.h"

namespace {

bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return static_cast<bool>(in);
}

// The first line where `a` and `b` differ, counted from 1.
int FirstDifference(const std::string& a, const std::string& b) {
    int line = 1;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) line += a[i] == '\n';
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 5 && std::string_view(argv[1]) == "--check";
    if (argc != 4 && !check) {
        std::cerr << "usage: benchmarks_page [--check] TEMPLATE RUN_OUTPUT PAGE\n";
        return 2;
    }
    const char* const* paths = argv + (check ? 2 : 1);
    std::string pageTemplate, output;
    for (auto [path, text] : {std::pair{paths[0], &pageTemplate}, std::pair{paths[1], &output}}) {
        if (!ReadFile(path, *text)) {
            std::cerr << "benchmarks_page: cannot read " << path << "\n";
            return 1;
        }
    }
    const bench::Page page = bench::RenderPage(pageTemplate, bench::ReadRunOutput(output));
    for (const std::string& error : page.errors)
        std::cerr << "benchmarks_page: " << paths[0] << ": " << error << "\n";
    if (!page.errors.empty()) return 1;
    if (check) {
        std::string written;
        if (!ReadFile(paths[2], written) || written != page.text) {
            std::cerr << "benchmarks_page: " << paths[2] << " is not what " << paths[0]
                      << " makes of " << paths[1] << " (first difference on line "
                      << FirstDifference(written, page.text) << "): run bench/page.sh --from "
                      << paths[1] << "\n";
            return 1;
        }
        return 0;
    }
    std::ofstream(paths[2], std::ios::binary) << page.text;
    return 0;
}
