#pragma once

#include <string>
#include <vector>

#include "share/share.hpp"
#include "archive/zip_members.hpp"

namespace razorezi {

// The members for the share-relative paths a client selected, in the order
// named, each file of the share packed at most once: paths that lead to the
// same place (links resolved) count once, and a path inside a selected
// folder is left to that folder's walk, wherever it stands in the list.
// Paths that are refused or name nothing are skipped.
std::vector<ZipMember> collect_selection(const Share& share, const std::vector<std::string>& paths);

}  // namespace razorezi
