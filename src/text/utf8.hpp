#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace razorezi {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Length of the valid UTF-8 sequence at bytes[at], with its code point in
// `code_point`; 0 when the bytes there are not one (overlong forms,
// surrogates, values past U+10FFFF and cut-off sequences included).
std::size_t decode_utf8_at(std::string_view bytes, std::size_t at, char32_t& code_point);

// Appends the UTF-8 form of any code point, lone surrogates included.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace razorezi
