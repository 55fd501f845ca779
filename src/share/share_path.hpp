#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace razorezi {

// The rules for share-relative paths as clients send them: "/" and "\" both
// separate, a leading drive designator ("C:") names a drive, and "." and ".."
// are applied to the text before anything on disk is looked at.

// Length of a leading drive designator (one character and ":"), or 0.
std::size_t drive_length(std::string_view text);

// Splits at "/" and, when `backslash_separates`, at "\" too; empty
// components (repeated separators) are dropped.
std::vector<std::string> split_components(std::string_view text, bool backslash_separates);

// The components to follow from the share folder for `rel_path`, given the
// share folder's own absolute components. A relative path goes under the
// share folder; a path with a leading separator stands for itself (on the
// share's drive, where it has one) and must lie inside the share as text.
// nullopt when refused: a drive designator other than the share's (a POSIX
// share lies on none), a NUL, a path that climbs out of the share, a name or
// a whole path over the system's limits. Names compare as the system
// compares them.
std::optional<std::vector<std::string>> share_components(std::string_view rel_path,
                                                         const std::vector<std::string>& share);

// Whether a full path of these components stays within the system's limits.
bool within_path_limits(const std::vector<std::string>& share, const std::vector<std::string>& inside);

// Why a name given for a new folder or a new name cannot be taken as it
// is, or nullopt when it can: the rules uploads apply, as refusals rather
// than silent repairs. A name is one component of valid UTF-8, not empty,
// not "." or "..", free of \ / : * ? " < > | and control characters, not
// beginning or ending with "." or " ", none of the device names Windows
// reserves (CON, NUL, COM1... with or without an extension), and within
// the system's length for a name.
std::optional<std::string> name_refusal(std::string_view name);

// Whether the share-relative path `inner` is `outer` itself or lies below it
// ("/"-joined, links resolved; names compare as the system compares them).
bool is_same_or_below(std::string_view inner, std::string_view outer);

// Makes one client-supplied name component safe to store: never empty, free
// of \ / : * ? " < > |, not beginning or ending with "." or " ".
std::string sanitize_filename(std::string_view name);

}  // namespace razorezi
