/*
 * Decodes and encodes one UTF-8 sequence at a time. The decoder takes the length from the lead
 * byte, collects six bits from each continuation byte and tests the value last. The encoder tests
 * nothing, so a surrogate becomes three bytes that the decoder refuses.
 */
#include "text/utf8.hpp"

namespace razorezi {

std::size_t decode_utf8_at(std::string_view bytes, std::size_t at, char32_t& code_point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    // Keeps the lead's payload bits: 0xE2 has length 3 and mask 0x0F, leaving 2; with 0x82 and
    // 0xAC that grows to U+20AC.
    char32_t decoded = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        decoded = (decoded << 6) | (byte(at + k) & 0x3F);
    }
    static constexpr char32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the 0x80 required of two bytes, and is refused. code_point stays
    // untouched on failure.
    if (decoded < min_for_length[length] || decoded > 0x10FFFF || (decoded >= 0xD800 && decoded <= 0xDFFF)) return 0;
    code_point = decoded;
    return length;
}

void append_utf8(std::string& out, char32_t code_point) {
    const char32_t c = code_point;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace razorezi
