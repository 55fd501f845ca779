/*
 * Finds the first place where needle occurs in haystack, null bytes included, and returns its
 * offset or npos: "cd" in "abcd" gives 2.
 */
#include "platform/byte_search.hpp"

#include <cstring>

namespace razorezi::platform {

std::size_t find_bytes(std::string_view haystack, std::string_view needle) {
    if (haystack.size() < needle.size()) return std::string_view::npos;  // also spares memmem a null start
    const void* hit = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    if (hit == nullptr) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
}

}  // namespace razorezi::platform
