#pragma once

#include <optional>
#include <string_view>

namespace razorezi {

// What the owner lets visitors do with the share.
enum class AccessMode {
    full,     // browse, preview, download, ZIP, upload; delete and file operations with the PIN
    view,     // browse, preview, download and ZIP only
    dropbox,  // upload only: nothing of the share is shown
    pin,      // as full, once the visitor has entered the PIN
};

inline constexpr AccessMode ALL_ACCESS_MODES[] = {AccessMode::full, AccessMode::view, AccessMode::dropbox,
                                                  AccessMode::pin};

// The mode's name as settings, replies and the page spell it: "full", "view"...
std::string_view access_mode_name(AccessMode mode);

// One line saying what visitors may do in the mode, for the owner choosing it.
std::string_view access_mode_summary(AccessMode mode);

// The mode a name spells (letter case ignored, surrounding spaces too); nullopt for anything else.
std::optional<AccessMode> parse_access_mode(std::string_view text);

}  // namespace razorezi
