#pragma once

#include <string>

#include "platform/entry_status.hpp"
#include "platform/unique_file.hpp"

namespace razorezi {

using platform::EntryStatus;

// A place inside the share, found by Share::locate. The handles name what
// was found, whatever happens to its path afterwards, and every later step
// acts on them rather than on a name.
struct Location {
    std::string path;  // share-relative, links resolved, "/"-joined; "" for the share folder
    std::string name;  // its name inside `parent`; "" for the share folder
    platform::UniqueFile parent;   // the folder holding it; absent for the share folder and below a missing folder
    platform::UniqueFile object;   // what is there; absent when nothing is
    EntryStatus status;

    bool exists() const { return static_cast<bool>(object); }
    bool is_share_folder() const { return path.empty(); }
    bool is_folder() const { return exists() && status.is_folder(); }
    bool is_regular_file() const { return exists() && status.is_file(); }
};

}  // namespace razorezi
