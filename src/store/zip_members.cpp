#include "store/zip_members.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

#include "store/zip_writer.hpp"

namespace razorezi {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string joined(const std::string& base, const std::string& name) { return base.empty() ? name : base + "/" + name; }

// A link is taken for the file it points to only when that file is inside
// the share: the archive must not carry what a download would refuse. A
// dangling link is kept, and fails the archive like any unreadable file.
bool link_to_file_inside(const Share& share, const std::string& path) {
    const auto target = share.locate(path);
    if (!target) return false;
    return !target->exists() || target->is_regular_file();
}

enum class Kind { folder, file, other };

Kind kind_of(const Share& share, int folder_fd, const std::string& folder_path, const dirent& entry) {
    struct stat status {};
    if (::fstatat(folder_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return Kind::other;
    if (S_ISDIR(status.st_mode)) return Kind::folder;
    if (S_ISREG(status.st_mode)) return Kind::file;
    if (S_ISLNK(status.st_mode) && link_to_file_inside(share, joined(folder_path, entry.d_name))) return Kind::file;
    return Kind::other;
}

// The files and subfolders of one folder of the share, in the order met.
void read_folder(const Share& share, const std::string& path, std::vector<std::string>& files,
                 std::vector<std::string>& subfolders) {
    auto folder = share.open_folder(path);
    if (!folder) return;
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folder->fd.get()));
    if (!dir) return;
    const int fd = folder->fd.release();  // now owned by the DIR stream
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const Kind kind = kind_of(share, fd, folder->path, *entry);
        if (kind == Kind::folder) subfolders.emplace_back(name);
        if (kind == Kind::file) files.emplace_back(name);
    }
}

void walk_folder(const Share& share, const std::string& top, const std::string& prefix,
                 std::vector<ZipMember>& members) {
    std::vector<std::string> pending = {std::string()};
    while (!pending.empty()) {
        const std::string inside = std::move(pending.back());
        pending.pop_back();
        std::vector<std::string> files;
        std::vector<std::string> subfolders;
        read_folder(share, joined(top, inside), files, subfolders);
        for (const auto& name : files) {
            const std::string below = joined(inside, name);
            members.push_back({joined(top, below), prefix + "/" + below});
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
        members.push_back({selected.path, own_name(selected, share)});
    } else if (selected.is_folder()) {
        walk_folder(share, selected.path, own_name(selected, share), members);
    }
}

namespace {

// Packs one member; false when nothing is left at its path.
bool pack(ZipWriter& writer, const Share& share, const ZipMember& member, bool force_zip64) {
    auto file = share.open_file(member.source);
    if (!file) {
        const FsError& error = file.error();
        if (error.action == FsAction::resolve && error.code == ENOENT && !share.has_entry(member.source)) return false;
        throw std::system_error(error.code, std::generic_category(), "cannot open " + member.source);
    }
    writer.add_file(file->fd.get(), file->status.st_mtime, static_cast<std::uint64_t>(file->status.st_size),
                    member.name, force_zip64);
    return true;
}

void write_members(int fd, const Share& share, const std::vector<ZipMember>& members,
                   const std::set<std::size_t>& zip64_members) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot reset the archive");
    ZipWriter writer(fd);
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The writer counts only members it added, so name the list's index.
        try {
            pack(writer, share, members[i], zip64_members.contains(i));
        } catch (const Zip64Needed&) {
            throw Zip64Needed(i);
        }
    }
    writer.finish();
}

}  // namespace

void write_zip(int fd, const Share& share, const std::vector<ZipMember>& members) {
    std::set<std::size_t> zip64_members;
    for (;;) {
        try {
            return write_members(fd, share, members, zip64_members);
        } catch (const Zip64Needed& grown) {
            zip64_members.insert(grown.index);  // at most once per member, so this ends
        }
    }
}

}  // namespace razorezi
