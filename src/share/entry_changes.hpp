#pragma once

#include <string>
#include <string_view>

#include "share/fs_error.hpp"
#include "share/location.hpp"

namespace razorezi {

class Share;

// Changes to the share's entries, each through the share's confined walk
// and each refusing to replace anything: a taken name fails with EEXIST,
// the failure naming the taken path. Names are single components already
// checked by name_refusal. A link is acted on itself, never what it names.

// A new folder `name` inside the folder `folder`; its share-relative path.
FsResult<std::string> make_new_folder(const Share& share, std::string_view folder, std::string_view name);

// Gives the entry at `path` the name `name` in the same folder; its new path.
FsResult<std::string> rename_entry(const Share& share, std::string_view path, std::string_view name);

// Moves the entry at `path` into the folder `to` (found by Share::locate),
// keeping its name; its new path. A folder is never moved into itself or
// below itself (EINVAL).
FsResult<std::string> move_entry_into(const Share& share, std::string_view path, const Location& to);

}  // namespace razorezi
