#include "uploads/made_folders.hpp"

#include "platform/folder_ops.hpp"

namespace razorezi {

void remove_made_folders(const Share& share, const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const auto location = share.locate(*it);
        if (!location || !location->is_folder() || !location->parent) return;
        if (platform::remove_entry(location->parent.get(), location->name, platform::EntryKind::folder) != 0) return;
    }
}

}  // namespace razorezi
