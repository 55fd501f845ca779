#pragma once

#include <boost/json/array.hpp>
#include <string>

#include "share/share.hpp"

namespace razorezi {

// The file descriptors of a share-relative folder, folders first, then by
// lower-cased name; dot-names hidden; the walk stops at the first entry whose
// status cannot be read. A path that is not a folder inside the share lists
// the share folder itself.
boost::json::array list_files(const Share& share, const std::string& rel_path);

// The /api/files reply text, {"files": [...]}, exactly as write_json would
// write list_files' array in that object, built one descriptor at a time so
// a large folder never exists as a whole JSON tree.
std::string list_files_json(const Share& share, const std::string& rel_path);

}  // namespace razorezi
