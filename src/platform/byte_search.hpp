#pragma once

#include <cstddef>
#include <string_view>

namespace razorezi::platform {

// Where `needle` first occurs in `haystack` (npos when nowhere), in time
// linear in their sizes whatever the bytes, so no input can make a search
// quadratic: glibc's two-way memmem, elsewhere a Boyer-Moore search.
std::size_t find_bytes(std::string_view haystack, std::string_view needle);

}  // namespace razorezi::platform
