#include "store/zip_members.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "store/zip_writer.hpp"

namespace razorezi {

namespace fs = std::filesystem;

namespace {

bool is_within(const fs::path& root, const fs::path& path) {
    const auto [root_end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end();
}

std::string folder_member_name(const std::string& prefix, const fs::path& inside) {
    std::string name = prefix;
    for (const auto& component : inside) name += "/" + component.string();
    return name;
}

// A link is taken for the file it points to only when that file is inside
// the share: the archive must not carry what a download would refuse.
bool link_to_file_inside(const fs::path& link, const fs::path& share_root) {
    std::error_code ec;
    const fs::path target = fs::canonical(link, ec);
    if (ec) return true;  // a dangling link fails the archive like any unreadable file
    return fs::is_regular_file(target, ec) && is_within(share_root, target);
}

void walk_folder(const fs::path& folder, const std::string& prefix, const fs::path& share_root,
                 std::vector<ZipMember>& members) {
    std::vector<fs::path> pending = {fs::path()};
    while (!pending.empty()) {
        const fs::path inside = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        std::vector<fs::path> subfolders;
        for (fs::directory_iterator it(folder / inside, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path entry_inside = inside / it->path().filename();
            std::error_code type_ec;
            const fs::file_status own = it->symlink_status(type_ec);
            if (fs::is_directory(own)) {
                subfolders.push_back(entry_inside);
            } else if (fs::is_regular_file(own) ||
                       (fs::is_symlink(own) && link_to_file_inside(it->path(), share_root))) {
                members.push_back({it->path(), folder_member_name(prefix, entry_inside)});
            }
        }
        // Depth first, subfolders in the order met: push them in reverse.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) pending.push_back(std::move(*it));
    }
}

}  // namespace

void collect_zip_members(const fs::path& location, const fs::path& share_root, std::vector<ZipMember>& members) {
    std::error_code ec;
    const fs::file_status status = fs::status(location, ec);
    if (fs::is_regular_file(status)) {
        members.push_back({location, location.filename().string()});
    } else if (fs::is_directory(status)) {
        fs::path own_name = location.filename();
        if (own_name.empty()) own_name = location.parent_path().filename();  // "/share/" style
        walk_folder(location, own_name.string(), share_root, members);
    }
}

namespace {

void write_members(int fd, const std::vector<ZipMember>& members, const std::set<std::size_t>& zip64_members) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot reset the archive");
    ZipWriter writer(fd);
    for (std::size_t i = 0; i < members.size(); ++i) {
        // A file deleted since the listing is skipped like any missing path.
        // The writer counts only members it added, so name the list's index.
        try {
            writer.add_file(members[i].source, members[i].name, zip64_members.contains(i));
        } catch (const Zip64Needed&) {
            throw Zip64Needed(i);
        }
    }
    writer.finish();
}

}  // namespace

void write_zip(int fd, const std::vector<ZipMember>& members) {
    std::set<std::size_t> zip64_members;
    for (;;) {
        try {
            return write_members(fd, members, zip64_members);
        } catch (const Zip64Needed& grown) {
            zip64_members.insert(grown.index);  // at most once per member, so this ends
        }
    }
}

}  // namespace razorezi
