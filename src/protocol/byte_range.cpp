#include "protocol/byte_range.hpp"
#include "text/decimal.hpp"
#include "text/trimmed.hpp"

#include <limits>

namespace razorezi {

namespace {

constexpr std::string_view PREFIX = "bytes=";

// A decimal position; blanks around it are tolerated. A number too large for
// 64 bits saturates: it still lies past the end of any file.
std::optional<std::uint64_t> parse_position(std::string_view text) {
    return parse_decimal(trimmed(text), std::numeric_limits<std::uint64_t>::max(), PastMax::clamped);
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
