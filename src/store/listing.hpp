#pragma once

#include <boost/json/array.hpp>
#include <string>

namespace razorezi {

// The file descriptors of a share-relative folder; a path that is not a
// folder inside the share lists the share folder itself.
boost::json::array list_files(const std::string& rel_path);

}  // namespace razorezi
