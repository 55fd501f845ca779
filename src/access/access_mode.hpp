#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/trimmed.hpp"

// Header-only: the launcher plugin lists the modes from here without linking the core.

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
constexpr std::string_view access_mode_name(AccessMode mode) {
    switch (mode) {
        case AccessMode::full: return "full";
        case AccessMode::view: return "view";
        case AccessMode::dropbox: return "dropbox";
        case AccessMode::pin: return "pin";
    }
    return "full";
}

// One line saying what visitors may do in the mode, for the owner choosing it.
constexpr std::string_view access_mode_summary(AccessMode mode) {
    switch (mode) {
        case AccessMode::full: return "Visitors browse, download and upload; deleting and moving need the PIN.";
        case AccessMode::view: return "Visitors browse and download only; nothing can be changed.";
        case AccessMode::dropbox: return "Visitors upload only and see nothing of what the folder holds.";
        case AccessMode::pin: return "Visitors enter the PIN once before anything is shown.";
    }
    return "";
}

// The mode a name spells (letter case ignored, surrounding spaces too); nullopt for anything else.
inline std::optional<AccessMode> parse_access_mode(std::string_view text) {
    std::string lower(trimmed(text));
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const AccessMode mode : ALL_ACCESS_MODES) {
        if (lower == access_mode_name(mode)) return mode;
    }
    return std::nullopt;
}

}  // namespace razorezi
