#pragma once

#include <string>
#include <vector>

#include "share/share.hpp"

namespace razorezi {

// Removes the folders an upload made for a file it did not store (`made`:
// share-relative, outermost first), innermost first. A folder that holds
// anything (what another request put there meanwhile) stays, and so does
// every folder above it.
void remove_made_folders(const Share& share, const std::vector<std::string>& made);

}  // namespace razorezi
