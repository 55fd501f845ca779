#include "store/safe_path.hpp"

namespace razorezi {

// Not built yet: every path is refused and names fall back to "file".
std::optional<std::filesystem::path> safe_path(std::string_view) { return std::nullopt; }

std::string sanitize_filename(std::string_view) { return "file"; }

}  // namespace razorezi
