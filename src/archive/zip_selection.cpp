#include "archive/zip_selection.hpp"

#include <set>
#include <string_view>

namespace razorezi {

namespace {

struct Selected {
    std::string path;  // where it leads inside the share
    bool folder = false;
};

// Where each path leads, in order, once each. Only the resolved paths are
// kept: a long list must not hold a descriptor per entry.
std::vector<Selected> distinct_places(const Share& share, const std::vector<std::string>& paths) {
    std::vector<Selected> places;
    std::set<std::string, std::less<>> seen;
    for (const auto& path : paths) {
        const auto location = share.locate(path);
        if (!location || !location->exists()) continue;
        if (!seen.insert(location->path).second) continue;
        places.push_back({location->path, location->is_folder()});
    }
    return places;
}

// Whether a proper ancestor of `path` ("" is the share folder) is one of `folders`.
bool inside_any(std::string_view path, const std::set<std::string, std::less<>>& folders) {
    if (path.empty()) return false;
    if (folders.contains(std::string_view())) return true;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        if (folders.contains(path.substr(0, slash))) return true;
    }
    return false;
}

}  // namespace

std::vector<ZipMember> collect_selection(const Share& share, const std::vector<std::string>& paths) {
    const std::vector<Selected> places = distinct_places(share, paths);
    std::set<std::string, std::less<>> folders;
    for (const auto& place : places) {
        if (place.folder) folders.insert(place.path);
    }
    std::vector<ZipMember> members;
    for (const auto& place : places) {
        if (inside_any(place.path, folders)) continue;
        // Found again: what is there now is what gets packed.
        const auto location = share.locate(place.path);
        if (location && location->exists()) collect_zip_members(share, *location, members);
    }
    return members;
}

}  // namespace razorezi
