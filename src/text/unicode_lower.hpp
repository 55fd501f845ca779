#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// Decodes UTF-8; each byte that is not part of a valid sequence becomes the
// lone surrogate U+DC00 + byte, so any file name decodes and sorts stably.
std::u32string decode_utf8_escaped(std::string_view bytes);

// The Unicode default lower-case mapping of a text, with the final-sigma rule.
std::u32string unicode_lower(std::u32string_view text);

// unicode_lower over UTF-8 text; bytes that are not valid UTF-8 pass unchanged.
std::string unicode_lower_utf8(std::string_view text);

// A byte string whose byte order is the code-point order of the name's
// unicode_lower (as decoded by decode_utf8_escaped): the listing's sort key.
std::string lowered_sort_key(std::string_view name);

}  // namespace razorezi
