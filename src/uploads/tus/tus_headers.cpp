#include "uploads/tus/tus_headers.hpp"
#include "text/trimmed.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

namespace razorezi {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

// Byte counts stay within what a signed 64-bit file offset can hold.
std::optional<std::uint64_t> parse_byte_count(std::string_view value) {
    constexpr std::uint64_t LIMIT = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::string_view digits = trimmed(value);
    if (digits.empty()) return std::nullopt;
    std::uint64_t count = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (count > (LIMIT - digit) / 10) return std::nullopt;
        count = count * 10 + digit;
    }
    return count;
}

bool is_offset_stream(std::string_view content_type) {
    return same_ignoring_case(trimmed(content_type.substr(0, content_type.find(';'))), OFFSET_STREAM);
}

}  // namespace razorezi
