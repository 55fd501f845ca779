#include "store/listing.hpp"

namespace razorezi {

// Not built yet: an empty listing.
boost::json::array list_files(const std::string&) { return {}; }

}  // namespace razorezi
