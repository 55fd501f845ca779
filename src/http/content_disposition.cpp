/*
 * Turns a file name into a header value by way of code points: the bytes are decoded, characters
 * that would break the quoted string are replaced, and the result is written in one or two forms.
 * One test over the whole name picks the form, since a single character above U+00FF calls for the
 * percent-encoded copy. The decoder yields only encodable code points, so append_utf8 checks
 * nothing itself.
 */
#include "http/content_disposition.hpp"

#include <algorithm>
#include <vector>

namespace razorezi {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes UTF-8; an invalid byte becomes U+FFFD.
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The mask keeps the lead byte's payload bits: for E2 82 AC it is 0x0F, leaving 0x2, and
        // the two following bytes bring that to 0x20AC.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Indexed by length, this turns down overlong forms: C0 AF would give 0x2F, below the 0x80
        // a two-byte sequence must reach. Length 0 is already invalid by then.
        static constexpr char32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && cp >= min_for_length[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        out.push_back(valid ? cp : REPLACEMENT);
        // A bad sequence costs one byte, so what follows it is still read: E2 41 gives U+FFFD,
        // then "A".
        i += valid ? length : 1;
    }
    return out;
}

bool breaks_header(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '"' || c == '\\'; }

void append_utf8(std::string& out, char32_t c) {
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

// RFC 5987 attr-char: the bytes that need no percent escape in filename*.
bool is_attr_char(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string percent_encode(std::string_view utf8) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_attr_char(c)) {
            out += ch;
            continue;
        }
        out += '%';
        out += HEX[c >> 4];
        out += HEX[c & 0xF];
    }
    return out;
}

}  // namespace

std::string attachment_disposition(std::string_view name) {
    auto chars = decode(name);
    std::replace_if(chars.begin(), chars.end(), breaks_header, U'_');
    const bool latin1 = std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c <= 0xFF; });

    std::string value = "attachment; filename=\"";
    // Once one character is beyond U+00FF, those from U+0080 up become "_" too: "é€.txt" gives
    // "__.txt" here and %C3%A9%E2%82%AC.txt below.
    for (const char32_t c : chars) value += latin1 || c < 0x80 ? static_cast<char>(c) : '_';
    value += '"';
    if (latin1) return value;

    std::string utf8;
    for (const char32_t c : chars) append_utf8(utf8, c);
    return value + "; filename*=UTF-8''" + percent_encode(utf8);
}

}  // namespace razorezi
