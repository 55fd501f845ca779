#include "protocol/json_body.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>
#include <cstdint>

#include "text/utf8.hpp"

namespace razorezi {

namespace {

enum class Encoding { utf8, utf16_be, utf16_le, utf32_be, utf32_le };

constexpr std::size_t MAX_NESTING = 512;

std::uint8_t byte_at(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

bool starts_with_bytes(std::string_view bytes, std::initializer_list<std::uint8_t> prefix) {
    if (bytes.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const auto b : prefix) {
        if (byte_at(bytes, i++) != b) return false;
    }
    return true;
}

// Recognises the encoding and drops its byte-order mark, if any.
Encoding detect_encoding(std::string_view& bytes) {
    struct Mark {
        std::initializer_list<std::uint8_t> bytes;
        Encoding encoding;
    };
    // UTF-32 LE's mark begins with UTF-16 LE's, so it is tried first.
    static const Mark marks[] = {
        {{0x00, 0x00, 0xFE, 0xFF}, Encoding::utf32_be}, {{0xFF, 0xFE, 0x00, 0x00}, Encoding::utf32_le},
        {{0xFE, 0xFF}, Encoding::utf16_be},             {{0xFF, 0xFE}, Encoding::utf16_le},
        {{0xEF, 0xBB, 0xBF}, Encoding::utf8},
    };
    for (const auto& mark : marks) {
        if (starts_with_bytes(bytes, mark.bytes)) {
            bytes.remove_prefix(mark.bytes.size());
            return mark.encoding;
        }
    }
    // Without a mark, JSON text starts with an ASCII character, so the zero
    // bytes around it tell the encoding.
    if (bytes.size() >= 4) {
        if (byte_at(bytes, 0) == 0) return byte_at(bytes, 1) != 0 ? Encoding::utf16_be : Encoding::utf32_be;
        if (byte_at(bytes, 1) == 0) {
            return byte_at(bytes, 2) != 0 || byte_at(bytes, 3) != 0 ? Encoding::utf16_le : Encoding::utf32_le;
        }
    } else if (bytes.size() == 2) {
        if (byte_at(bytes, 0) == 0) return Encoding::utf16_be;
        if (byte_at(bytes, 1) == 0) return Encoding::utf16_le;
    }
    return Encoding::utf8;
}

std::uint32_t read_unit(std::string_view bytes, std::size_t at, std::size_t width, bool big_endian) {
    std::uint32_t unit = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t index = big_endian ? at + k : at + width - 1 - k;
        unit = (unit << 8) | byte_at(bytes, index);
    }
    return unit;
}

bool is_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

std::optional<std::string> decode_utf16(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint32_t unit = read_unit(bytes, i, 2, big_endian);
        if (!is_surrogate(unit)) {
            append_utf8(out, unit);
            continue;
        }
        if (unit >= 0xDC00 || i + 4 > bytes.size()) return std::nullopt;
        const std::uint32_t low = read_unit(bytes, i + 2, 2, big_endian);
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
    }
    return out;
}

std::optional<std::string> decode_utf32(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t cp = read_unit(bytes, i, 4, big_endian);
        if (cp > 0x10FFFF || is_surrogate(cp)) return std::nullopt;
        append_utf8(out, cp);
    }
    return out;
}

}  // namespace

std::optional<std::string> json_body_text(std::string_view body) {
    switch (detect_encoding(body)) {
        case Encoding::utf8: return std::string(body);  // validated by the parser
        case Encoding::utf16_be: return decode_utf16(body, true);
        case Encoding::utf16_le: return decode_utf16(body, false);
        case Encoding::utf32_be: return decode_utf32(body, true);
        case Encoding::utf32_le: return decode_utf32(body, false);
    }
    return std::nullopt;
}

std::optional<boost::json::value> parse_json_body(std::string_view body) {
    const auto text = json_body_text(body);
    if (!text) return std::nullopt;
    boost::json::parse_options options;
    options.max_depth = MAX_NESTING;
    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(*text, ec, {}, options);
    if (ec) return std::nullopt;
    return value;
}

std::string member_text(const boost::json::object& object, std::string_view key) {
    const boost::json::value* member = object.if_contains(key);
    if (member == nullptr) return {};
    if (const auto* text = member->if_string()) return std::string(text->data(), text->size());
    if (const auto* number = member->if_int64()) return std::to_string(*number);
    if (const auto* number = member->if_uint64()) return std::to_string(*number);
    return {};
}

}  // namespace razorezi
