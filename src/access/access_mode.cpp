/*
 * Maps access modes to their names and one-line summaries, and a typed name back to a mode.
 * Parsing compares against the names access_mode_name returns, so both directions agree: " View "
 * is trimmed, lowered to "view" and yields AccessMode::view.
 */
#include "access/access_mode.hpp"

#include <string>

#include "text/trimmed.hpp"

namespace razorezi {

std::string_view access_mode_name(AccessMode mode) {
    switch (mode) {
        case AccessMode::full: return "full";
        case AccessMode::view: return "view";
        case AccessMode::dropbox: return "dropbox";
        case AccessMode::pin: return "pin";
    }
    return "full";
}

std::string_view access_mode_summary(AccessMode mode) {
    switch (mode) {
        case AccessMode::full: return "Visitors browse, download and upload; deleting and moving need the PIN.";
        case AccessMode::view: return "Visitors browse and download only; nothing can be changed.";
        case AccessMode::dropbox: return "Visitors upload only and see nothing of what the folder holds.";
        case AccessMode::pin: return "Visitors enter the PIN once before anything is shown.";
    }
    return "";
}

std::optional<AccessMode> parse_access_mode(std::string_view text) {
    std::string lower(trimmed(text));
    for (char& c : lower) {
        // Only ASCII letters are lowered, whatever the locale; other bytes stay as they are and
        // simply match no name.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const AccessMode mode : ALL_ACCESS_MODES) {
        if (lower == access_mode_name(mode)) return mode;
    }
    return std::nullopt;
}

}  // namespace razorezi
