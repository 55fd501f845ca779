/*
 * Turns an FsError into one line of text with strerror's wording.
 */
#include "share/fs_error.hpp"

#include <cstring>

namespace razorezi {

std::string describe(const FsError& error) {
    return "[Errno " + std::to_string(error.code) + "] " + std::strerror(error.code) + ": '" + error.name + "'";
}

}  // namespace razorezi
