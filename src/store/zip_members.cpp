#include "store/zip_members.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "store/zip_writer.hpp"

namespace razorezi {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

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
    return {Kind::file, static_cast<std::uint64_t>(target->status.st_size)};
}

Entry entry_of(const Share& share, int folder_fd, const std::string& folder_path, const dirent& entry) {
    struct stat status {};
    if (::fstatat(folder_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISDIR(status.st_mode)) return {Kind::folder, 0};
    if (S_ISREG(status.st_mode)) return {Kind::file, static_cast<std::uint64_t>(status.st_size)};
    if (S_ISLNK(status.st_mode)) return link_entry(share, joined(folder_path, entry.d_name));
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
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folder->fd.get()));
    if (!dir) return;
    const int fd = folder->fd.release();  // now owned by the DIR stream
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const Entry found = entry_of(share, fd, folder->path, *entry);
        if (found.kind == Kind::folder) subfolders.emplace_back(name);
        if (found.kind == Kind::file) files.push_back({std::string(name), found.size});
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
        const auto size = static_cast<std::uint64_t>(selected.status.st_size);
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
    writer.add_file(file->fd.get(), file->status.st_mtime, member.size, member.name);
    return true;
}

}  // namespace

// No member is read past the size it was listed with, and that size decided
// its ZIP64 form: the writer never has to ask for ZIP64 afterwards.
void write_zip(platform::NativeFile file, const Share& share, const std::vector<ZipMember>& members) {
    ZipWriter writer(file);
    for (const auto& member : members) pack(writer, share, member);
    writer.finish();
}

}  // namespace razorezi
