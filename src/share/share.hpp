#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_status.hpp"
#include "share/fs_error.hpp"
#include "share/location.hpp"
#include "platform/unique_file.hpp"

namespace razorezi {

// A regular file of the share, open for reading.
struct OpenFile {
    platform::UniqueFile fd;
    EntryStatus status;
};

// A folder of the share, open for reading its entries.
struct OpenFolder {
    platform::UniqueFile fd;
    std::string path;  // share-relative, "" for the share folder
};

// The shared folder behind one door. It holds the folder's handle, and
// every path a client names is resolved from it one component at a time,
// each step opening a single name inside a folder it holds: a link is never
// followed blindly, and one whose target leads out of the share refuses the
// path (EXDEV). Links that stay inside work, relative or absolute. Names
// compare as the system compares them (without regard to case on Windows).
// Thread-safe: every member is const.
class Share {
public:
    // Opens the folder. Fails with the system's error.
    static FsResult<Share> open(const std::filesystem::path& folder);

    // The share folder's absolute path as the system names it (links and
    // junctions resolved).
    const std::string& folder() const { return folder_; }

    // Where a share-relative path leads. Missing places are found too
    // (exists() false); refusals are errors with action resolve.
    FsResult<Location> locate(std::string_view rel_path) const;

    // Where a share-relative path leads, its last component taken as it is:
    // a link there is the place itself, never what it names. Refused as
    // locate refuses, and for the staging folder itself.
    FsResult<Location> locate_entry(std::string_view rel_path) const;

    // A regular file, opened so that nothing can block: folders, pipes,
    // sockets and devices are refused without being opened.
    FsResult<OpenFile> open_file(std::string_view rel_path) const;
    FsResult<OpenFile> open_file(const Location& location) const;

    // A folder's entries, read through its handle.
    FsResult<OpenFolder> open_folder(std::string_view rel_path) const;
    FsResult<OpenFolder> open_folder(const Location& location) const;

    // Whether anything, a dangling link included, has this path's own name.
    bool has_entry(std::string_view rel_path) const;

    // Creates each of `names` below the folder `base` that is not there yet
    // and gives that last folder open for creating files in it. The folders
    // this call made are appended to `created` (share-relative, outermost first).
    FsResult<platform::UniqueFile> make_folders(std::string_view base, const std::vector<std::string>& names,
                                    std::vector<std::string>& created) const;

    // The root handle and the share folder's own components, for the walk.
    platform::NativeFile root() const { return root_.get(); }
    const std::vector<std::string>& components() const { return components_; }

private:
    Share(platform::UniqueFile root, std::string folder, std::vector<std::string> components);

    platform::UniqueFile root_;
    std::string folder_;
    std::vector<std::string> components_;
};

// Removes what `location` names: a file, a link (never what it points to) or
// a folder with everything beneath it, however deep, holding a bounded
// number of handles. What was removed before a failure stays removed.
// `display` names the entry in failures, with the path below it.
FsStatus remove_tree(const Location& location, std::string_view display);

}  // namespace razorezi
