#include "text/decimal.hpp"

#include <cstdlib>

namespace razorezi {

std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max, PastMax past_max) {
    if (!all_digits(text)) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > max / 10 || digit > max - value * 10) {
            if (past_max == PastMax::refused) return std::nullopt;
            return max;
        }
        value = value * 10 + digit;
    }
    return value;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<std::uint64_t> positive_number_from_environment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return std::nullopt;
    const auto value = parse_decimal(text);
    if (!value || *value == 0) return std::nullopt;
    return value;
}

}  // namespace razorezi
