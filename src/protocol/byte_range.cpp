#include "protocol/byte_range.hpp"

#include <limits>

namespace razorezi {

namespace {

constexpr std::string_view PREFIX = "bytes=";

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A decimal position; blanks around it are tolerated. A number too large for
// 64 bits saturates: it still lies past the end of any file.
std::optional<std::uint64_t> parse_position(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return std::nullopt;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    return value;
}

}  // namespace

RangeDecision decide_range(std::optional<std::string_view> header, std::uint64_t size) {
    const RangeDecision whole{};
    if (!header || !header->starts_with(PREFIX)) return whole;
    const std::string_view range_text = header->substr(PREFIX.size());
    const std::size_t dash = range_text.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view rest = range_text.substr(dash + 1);
    const std::string_view last_text = rest.substr(0, rest.find('-'));

    const auto first = parse_position(range_text.substr(0, dash));
    if (!first) return whole;
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        const auto parsed = parse_position(last_text);
        if (!parsed) return whole;
        last = *parsed;
    }
    if (*first >= size) return {RangeDecision::Kind::unsatisfiable, 0, 0};
    if (last >= size) last = size - 1;
    if (last < *first) return whole;
    return {RangeDecision::Kind::partial, *first, last};
}

}  // namespace razorezi
