#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_status.hpp"
#include "platform/unique_file.hpp"

namespace razorezi::platform {

// File-system steps taken from a folder held open, one name at a time. A
// name is a single component (no separator) in UTF-8. No call follows a
// link unless it says so, so a link planted or swapped in is seen as what it
// is. Every call returns 0 or an errno value (the Windows side translates
// its own codes: a file held open elsewhere is EBUSY).

// A folder by its absolute path, links followed (the share folder itself).
int open_folder_path(const std::string& path, UniqueFile& out);

// The entry `name` of `folder` itself, for its status, for reading a link,
// and (a folder) for taking further steps from it; ENOENT when missing.
int open_entry(NativeFile folder, const std::string& name, UniqueFile& out);

// The same entry with a link at its place followed by the system.
int open_entry_followed(NativeFile folder, const std::string& name, UniqueFile& out);

// A second handle on what `file` is.
int duplicate(NativeFile file, UniqueFile& out);

// The status of `name` in `folder`, its link followed or not.
int status_at(NativeFile folder, const std::string& name, bool follow_link, EntryStatus& status);

// The text a link holds (POSIX links; Windows symbolic links and junctions).
int read_link(NativeFile link, std::string& target);

// The absolute path the system gives an open file or folder, in UTF-8 (on
// Windows the final path, "\\?\" prefix removed).
int final_path(NativeFile file, std::string& path);

// A regular file of `folder` for reading; never opens a link, and never
// waits on a pipe or device swapped in (it opens as what it is, and the
// caller checks its status).
int open_for_reading(NativeFile folder, const std::string& name, UniqueFile& out);

// A folder opened from `entry` (what open_entry gave) for listing it.
int open_for_listing(NativeFile entry, UniqueFile& out);

// One entry of a folder. `status` holds what the listing could tell without
// another call (on POSIX only the kind, when known); `status_error` is the
// error of reading the status when one was asked for.
struct FolderItem {
    std::string name;
    EntryStatus status;
    bool kind_known = false;
    int status_error = 0;
};

// How much list_folder finds out about each entry.
enum class ItemDetail {
    kind,           // the kind, no link followed
    status,         // the full status, no link followed
    status_beyond,  // the full status, a link followed to what it names
};

// Every entry of a folder opened with open_for_listing, "." and ".." left
// out, in the system's order.
int list_folder(NativeFile folder, ItemDetail detail, std::vector<FolderItem>& items);

// A new folder `name` in `folder`; EEXIST when anything holds the name.
int make_folder(NativeFile folder, const std::string& name);

// A new file `name` in `folder`, open for writing; EEXIST when anything
// (a link included) holds the name.
int create_new_file(NativeFile folder, const std::string& name, UniqueFile& out);

// The existing regular file `name` of `folder`, open for writing at any
// offset; never opens a link (ELOOP, or the system's refusal).
int open_for_writing(NativeFile folder, const std::string& name, UniqueFile& out);

// Moves the entry `name` of `from` to `to_name` in `to` without replacing
// anything: EEXIST when `to_name` is taken (a link included), EXDEV when the
// two folders lie on different volumes. Never copies.
int move_entry_new(NativeFile from, const std::string& name, NativeFile to, const std::string& to_name);

// Removes the entry `name` of `folder` of the kind given: a file, an empty
// folder, or a link (never what it names).
int remove_entry(NativeFile folder, const std::string& name, EntryKind kind);

// The folder that holds the open folder `folder`.
int open_parent(NativeFile folder, UniqueFile& out);

// Whether two names of one folder name the same entry: byte for byte on
// POSIX systems, without regard to letter case on Windows.
bool same_name(std::string_view a, std::string_view b);

// Whether a name and a whole path of `bytes` UTF-8 bytes stay within the
// system's limits.
bool name_fits(std::string_view name);
bool path_fits(std::size_t bytes);

}  // namespace razorezi::platform
