#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string>

namespace razorezi {

// The file descriptors of a share-relative folder, folders first, then by
// lower-cased name; dot-names hidden; the walk stops at the first entry whose
// status cannot be read. A path that is not a folder inside the share lists
// the share folder itself.
boost::json::array list_files(const std::string& rel_path);

}  // namespace razorezi
