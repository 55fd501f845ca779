#include "share/listing.hpp"

#include <algorithm>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/folder_ops.hpp"
#include "text/json_writer.hpp"
#include "share/file_kinds.hpp"
#include "text/human_size.hpp"
#include "share/media_types.hpp"
#include "share/share.hpp"
#include "text/unicode_lower.hpp"

namespace razorezi {

namespace {

constexpr std::string_view FOLDER_ICON = "\U0001F4C1";

// Bytes of one descriptor's text beyond its name and path (keys, icon
// escapes, numbers, media type), rounded up.
constexpr std::size_t DESCRIPTOR_OVERHEAD = 320;

struct Entry {
    std::string name;
    std::string sort_key;
    bool readable = false;  // its status (links followed) could be read
    bool is_dir = false;
    std::int64_t size = 0;
    double mtime = 0;  // seconds since 1970
};

// The folder to list: the resolved location when it is a folder inside the
// share, otherwise the share folder itself.
FsResult<OpenFolder> folder_to_list(const Share& share, const std::string& rel_path) {
    if (auto folder = share.open_folder(rel_path)) return folder;
    return share.open_folder("");
}

// Every entry of the folder with its status, links followed (only their
// target's kind, size and time are read: entering or reading anything
// through a link goes through the share's confined resolution); nullopt
// when the folder cannot be read to its end.
std::optional<std::vector<Entry>> read_entries(const OpenFolder& folder) {
    std::vector<platform::FolderItem> items;
    if (platform::list_folder(folder.fd.get(), platform::ItemDetail::status_beyond, items) != 0) return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (auto& item : items) {
        Entry entry;
        entry.readable = item.kind_known;
        entry.is_dir = entry.readable && item.status.is_folder();
        entry.size = entry.is_dir ? 0 : static_cast<std::int64_t>(item.status.size);
        entry.mtime = item.status.modified_seconds();
        entry.sort_key = lowered_sort_key(item.name);
        entry.name = std::move(item.name);
        entries.push_back(std::move(entry));
    }
    return entries;
}

boost::json::object describe(const Entry& entry, std::string_view path, boost::json::storage_ptr storage = {}) {
    const bool dir = entry.is_dir;
    boost::json::object out(std::move(storage));
    out.reserve(9);
    out.emplace("name", entry.name);
    out.emplace("path", path);
    out.emplace("isDir", dir);
    out.emplace("size", entry.size);
    out.emplace("sizeHuman", dir ? std::string() : human_size(static_cast<std::uint64_t>(entry.size)));
    out.emplace("icon", dir ? FOLDER_ICON : file_icon(entry.name));
    out.emplace("isImage", !dir && is_image(entry.name));
    out.emplace("mtime", entry.mtime);
    out.emplace("mime", media_type(entry.name));
    return out;
}

// Reads, sorts and walks the folder that `rel_path` names: `prepare` gets the
// number of entries and the bytes their paths will take, then `visit` each
// visible entry with its share-relative path, in display order.
template <typename Prepare, typename Visit>
void walk_listing(const Share& share, const std::string& rel_path, Prepare&& prepare, Visit&& visit) {
    auto folder = folder_to_list(share, rel_path);
    if (!folder) return;
    auto entries = read_entries(*folder);
    if (!entries) return;

    std::stable_sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) {
        if (a.is_dir != b.is_dir) return a.is_dir;
        return a.sort_key < b.sort_key;
    });

    std::string path = folder->path.empty() ? std::string() : folder->path + "/";
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t prefix_length = path.size();
    std::size_t path_bytes = 0;
    for (const Entry& entry : *entries) path_bytes += prefix_length + entry.name.size();
    prepare(entries->size(), path_bytes);
    for (const Entry& entry : *entries) {
        if (entry.name.front() == '.') continue;
        if (!entry.readable) break;
        path.resize(prefix_length);
        path += entry.name;
        std::replace(path.begin() + static_cast<std::ptrdiff_t>(prefix_length), path.end(), '\\', '/');
        visit(entry, path);
    }
}

}  // namespace

boost::json::array list_files(const Share& share, const std::string& rel_path) {
    boost::json::array files;
    walk_listing(
        share, rel_path, [&](std::size_t count, std::size_t) { files.reserve(count); },
        [&](const Entry& entry, std::string_view path) { files.push_back(describe(entry, path)); });
    return files;
}

std::string list_files_json(const Share& share, const std::string& rel_path) {
    std::string text = "{\"files\": [";
    bool first = true;
    // Each descriptor lives in a stack buffer (the heap past it) just long
    // enough to be written.
    unsigned char buffer[4096];
    const auto prepare = [&](std::size_t count, std::size_t path_bytes) {
        // Generous on purpose: pages of the reserve that stay unused are never
        // touched, while a reallocation would copy the whole text.
        text.reserve(text.size() + 2 * path_bytes + count * DESCRIPTOR_OVERHEAD);
    };
    walk_listing(share, rel_path, prepare, [&](const Entry& entry, std::string_view path) {
        boost::json::monotonic_resource resource(buffer, sizeof buffer);
        const boost::json::object descriptor = describe(entry, path, &resource);
        if (!first) text += ", ";
        first = false;
        text += write_json(descriptor);
    });
    text += "]}";
    return text;
}

}  // namespace razorezi
