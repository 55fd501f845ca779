#include "uploads/tus/tus_headers.hpp"
#include "text/trimmed.hpp"
#include "text/ascii_case.hpp"
#include "text/decimal.hpp"

#include <limits>

namespace razorezi {

// Byte counts stay within what a signed 64-bit file offset can hold.
std::optional<std::uint64_t> parse_byte_count(std::string_view value) {
    constexpr std::uint64_t LIMIT = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return parse_decimal(trimmed(value), LIMIT);
}

bool is_offset_stream(std::string_view content_type) {
    return equal_ignoring_ascii_case(trimmed(content_type.substr(0, content_type.find(';'))), OFFSET_STREAM);
}

}  // namespace razorezi
