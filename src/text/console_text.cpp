/*
 * Prepares text for a console by replacing control characters and invalid UTF-8 with visible
 * escapes, while other characters pass through unchanged.
 */
#include "text/console_text.hpp"

#include <cstdio>

#include "text/utf8.hpp"

namespace razorezi {

namespace {

constexpr char32_t FIRST_C1 = 0x80;
constexpr char32_t LAST_C1 = 0x9F;
constexpr unsigned char DELETE = 0x7F;

void append_escape(std::string& out, const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

}  // namespace

std::string console_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == DELETE) append_escape(out, "\\x%02x", byte);
            else out += static_cast<char>(byte);
            ++at;
            continue;
        }
        char32_t code_point = 0;
        const std::size_t length = decode_utf8_at(text, at, code_point);
        if (length == 0) {
            append_escape(out, "\\x%02x", byte);
            ++at;
        } else if (code_point >= FIRST_C1 && code_point <= LAST_C1) {
            append_escape(out, "\\u%04x", static_cast<unsigned>(code_point));
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace razorezi
