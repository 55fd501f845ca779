#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace razorezi {

// What becomes of a number past the largest value asked for.
enum class PastMax {
    refused,   // no number
    clamped,   // the largest value (a position past the end of any file)
};

// `text` as a decimal number: one digit or more and nothing else (no
// sign, no blanks). A value above `max` is refused or clamped as asked;
// nothing wraps.
std::optional<std::uint64_t> parse_decimal(std::string_view text,
                                           std::uint64_t max = std::numeric_limits<std::uint64_t>::max(),
                                           PastMax past_max = PastMax::refused);

// Whether `text` is one digit or more and nothing else.
bool all_digits(std::string_view text);

// The environment variable `name` as a whole number above zero; nullopt
// when it is unset or anything else.
std::optional<std::uint64_t> positive_number_from_environment(const char* name);

}  // namespace razorezi
