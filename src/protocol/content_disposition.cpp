#include "protocol/content_disposition.hpp"

#include <algorithm>
#include <vector>

#include "text/utf8.hpp"

namespace razorezi {

namespace {

// Decodes UTF-8; an invalid byte becomes U+FFFD.
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8_at(text, i, cp);
        out.push_back(length == 0 ? REPLACEMENT_CHARACTER : cp);
        i += length == 0 ? 1 : length;
    }
    return out;
}

bool breaks_header(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '"' || c == '\\'; }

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

// The file's own name: what follows the path's last separator ("/" or a backslash).
std::string_view last_component(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string attachment_disposition(std::string_view path) {
    auto chars = decode(last_component(path));
    std::replace_if(chars.begin(), chars.end(), breaks_header, U'_');
    const bool latin1 = std::all_of(chars.begin(), chars.end(), [](char32_t c) { return c <= 0xFF; });

    std::string value = "attachment; filename=\"";
    for (const char32_t c : chars) value += latin1 || c < 0x80 ? static_cast<char>(c) : '_';
    value += '"';
    if (latin1) return value;

    std::string utf8;
    for (const char32_t c : chars) append_utf8(utf8, c);
    return value + "; filename*=UTF-8''" + percent_encode(utf8);
}

}  // namespace razorezi
