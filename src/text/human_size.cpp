/*
 * Divides the count by 1024 until it fits or the named units run out, then prints one decimal:
 * 1536 becomes 1.5 and gives "1.5 KB".
 */
#include "text/human_size.hpp"

#include <charconv>

namespace razorezi {

std::string human_size(std::uint64_t bytes) {
    static constexpr const char* UNITS[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    // Kept when all four divisions have run.
    const char* unit = "TB";
    for (const char* candidate : UNITS) {
        if (value < 1024) {
            unit = candidate;
            break;
        }
        value /= 1024;
    }
    // to_chars rounds the exact binary value correctly, ties to even.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
    return std::string(digits, result.ptr) + " " + unit;
}

}  // namespace razorezi
