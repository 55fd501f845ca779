#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace razorezi {

// Turns a share-relative path ("/" and "\" separate; percent-decoding already
// done) into a location inside the share folder, links resolved, or nullopt
// when it is refused. Never throws.
std::optional<std::filesystem::path> safe_path(std::string_view rel_path);

// Makes one client-supplied name component safe to store: never empty, free
// of \ / : * ? " < > |, not beginning or ending with "." or " ".
std::string sanitize_filename(std::string_view name);

}  // namespace razorezi
