#pragma once

#include <string_view>

namespace razorezi {

// `text` without any of `chars` at either end.
inline std::string_view trimmed(std::string_view text, std::string_view chars) {
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

// `text` without the spaces and tabs at either end (optional whitespace
// around a header's value).
inline std::string_view trimmed(std::string_view text) { return trimmed(text, " \t"); }

}  // namespace razorezi
