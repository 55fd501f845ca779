#include "platform/byte_search.hpp"

#include <algorithm>
#include <functional>

namespace razorezi::platform {

// The C library here has no memmem. Boyer-Moore with its good-suffix rule
// finds the first occurrence in linear time; its tables cost a pass over
// the needle and 256 entries per call.
std::size_t find_bytes(std::string_view haystack, std::string_view needle) {
    if (haystack.size() < needle.size()) return std::string_view::npos;
    const std::boyer_moore_searcher searcher(needle.begin(), needle.end());
    const auto hit = std::search(haystack.begin(), haystack.end(), searcher);
    if (hit == haystack.end() && !needle.empty()) return std::string_view::npos;
    return static_cast<std::size_t>(hit - haystack.begin());
}

}  // namespace razorezi::platform
