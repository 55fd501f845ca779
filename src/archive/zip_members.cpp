#include "archive/zip_members.hpp"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/folder_ops.hpp"
#include "archive/zip_writer.hpp"

namespace razorezi {

namespace {

std::string joined(const std::string& base, const std::string& name) { return base.empty() ? name : base + "/" + name; }

enum class Kind { folder, file, other };

struct Entry {
    Kind kind = Kind::other;
    std::uint64_t size = 0;  // of a file, a link's target for a link
};

// A link is taken for the file it points to only when that file is inside
// the share: the archive must not carry what a download would refuse. A
// dangling link is kept, and fails the archive like any unreadable file.
Entry link_entry(const Share& share, const std::string& path) {
    const auto target = share.locate(path);
    if (!target) return {};
    if (!target->exists()) return {Kind::file, 0};
    if (!target->is_regular_file()) return {};
    return {Kind::file, target->status.size};
}

Entry entry_of(const Share& share, const std::string& folder_path, const platform::FolderItem& item) {
    if (!item.kind_known) return {};
    if (item.status.is_folder()) return {Kind::folder, 0};
    if (item.status.is_file()) return {Kind::file, item.status.size};
    if (item.status.is_link()) return link_entry(share, joined(folder_path, item.name));
    return {};
}

struct FileEntry {
    std::string name;
    std::uint64_t size = 0;
};

// The files and subfolders of one folder of the share, in the order met.
void read_folder(const Share& share, const std::string& path, std::vector<FileEntry>& files,
                 std::vector<std::string>& subfolders) {
    auto folder = share.open_folder(path);
    if (!folder) return;
    std::vector<platform::FolderItem> items;
    platform::list_folder(folder->fd.get(), platform::ItemDetail::status, items);  // what was read, if not all
    for (auto& item : items) {
        const Entry found = entry_of(share, folder->path, item);
        if (found.kind == Kind::folder) subfolders.push_back(std::move(item.name));
        if (found.kind == Kind::file) files.push_back({std::move(item.name), found.size});
    }
}

void walk_folder(const Share& share, const std::string& top, const std::string& prefix,
                 std::vector<ZipMember>& members) {
    std::vector<std::string> pending = {std::string()};
    while (!pending.empty()) {
        const std::string inside = std::move(pending.back());
        pending.pop_back();
        std::vector<FileEntry> files;
        std::vector<std::string> subfolders;
        read_folder(share, joined(top, inside), files, subfolders);
        for (const auto& file : files) {
            const std::string below = joined(inside, file.name);
            members.push_back({joined(top, below), prefix + "/" + below, file.size});
        }
        // Depth first, subfolders in the order met: push them in reverse.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) pending.push_back(joined(inside, *it));
    }
}

std::string own_name(const Location& location, const Share& share) {
    if (!location.name.empty()) return location.name;
    const auto& components = share.components();
    return components.empty() ? std::string() : components.back();
}

}  // namespace

void collect_zip_members(const Share& share, const Location& selected, std::vector<ZipMember>& members) {
    if (selected.is_regular_file()) {
        const auto size = selected.status.size;
        members.push_back({selected.path, own_name(selected, share), size});
    } else if (selected.is_folder()) {
        walk_folder(share, selected.path, own_name(selected, share), members);
    }
}

namespace {

// Packs one member; false when nothing is left at its path.
bool pack(ZipWriter& writer, const Share& share, const ZipMember& member) {
    auto file = share.open_file(member.source);
    if (!file) {
        const FsError& error = file.error();
        if (error.action == FsAction::resolve && error.code == ENOENT && !share.has_entry(member.source)) return false;
        throw std::system_error(error.code, std::generic_category(), "cannot open " + member.source);
    }
    writer.add_file(file->fd.get(), static_cast<std::time_t>(file->status.modified_whole_seconds()), member.size,
                    member.name);
    return true;
}

}  // namespace

// No member is read past the size it was listed with, and that size decided
// its ZIP64 form: the writer never has to ask for ZIP64 afterwards.
void write_zip(platform::NativeFile fd, const Share& share, const std::vector<ZipMember>& members) {
    ZipWriter writer(fd);
    for (const auto& member : members) pack(writer, share, member);
    writer.finish();
}

}  // namespace razorezi
