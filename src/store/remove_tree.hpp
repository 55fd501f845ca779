#pragma once

#include <filesystem>
#include <string_view>

namespace razorezi {

// Removes a file, or a folder with everything beneath it. Links met inside
// the folder are removed as links: what they point to is never entered or
// touched. What was removed before a failure stays removed. Throws
// std::runtime_error with the system's message ("[Errno 13] Permission
// denied: 'name'"), naming the entry by `display_name` and the path below it.
void remove_tree(const std::filesystem::path& location, std::string_view display_name);

}  // namespace razorezi
