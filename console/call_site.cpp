#include "console/call_site.h"

#include <string_view>

namespace console {
namespace {

// The file's name without its folders, which differ between checkouts and build trees.
std::string_view FileName(const char* path) {
    std::string_view name(path);
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// FNV-1a: a fixed spread of the file names over the offsets.
std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Sixteen places a line, one per service: two calls in one file of under 4096 lines never share
// an offset.
constexpr int kPlacesPerLine = 16;
static_assert(static_cast<int>(Service::CloseAllChannels) < kPlacesPerLine);

}  // namespace

std::uint16_t CallOffset(Service service, CallSite site) {
    const std::uint32_t place = static_cast<std::uint32_t>(site.line) * kPlacesPerLine +
                                static_cast<std::uint32_t>(service);
    return static_cast<std::uint16_t>(NameHash(FileName(site.file)) + place);
}

}  // namespace console
