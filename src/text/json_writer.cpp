/*
 * Turns a Boost.JSON tree into text by recursive descent. append_value picks the writer by kind,
 * and the array and object writers call it again for their children, so the call depth follows the
 * nesting of the value. Strings are decoded code point by code point and leave as ASCII, while
 * doubles go through format_double, which lays out the digits of std::to_chars anew. The append
 * functions share one output string, passed by reference and extended at its end.
 */
#include "text/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "text/utf8.hpp"

namespace razorezi {

namespace {

// "\u" and four lower-case hex digits of a UTF-16 code unit.
void append_escape(std::string& out, unsigned unit) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(unit >> shift) & 0xF];
}

// The code point at text[i], moving i past it; an invalid byte yields U+FFFD
// and moves one byte.
char32_t next_code_point(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {  // most names: no call per character
        ++i;
        return lead;
    }
    char32_t cp = 0;
    const std::size_t length = decode_utf8_at(text, i, cp);
    // A length of 0 still moves one byte; otherwise the loop in append_string would never get past
    // invalid input.
    i += length == 0 ? 1 : length;
    return length == 0 ? REPLACEMENT_CHARACTER : cp;
}

void append_string(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        switch (cp) {
            // Each continue goes on with the for loop, so a character with a short escape skips
            // the general branches below.
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            default: break;
        }
        // DEL (0x7F) lies just outside this range and is escaped like the control characters.
        if (cp >= 0x20 && cp <= 0x7E) {
            out += static_cast<char>(cp);
        } else if (cp <= 0xFFFF) {
            append_escape(out, cp);
        } else {
            // A surrogate pair: U+1F600 gives v = 0xF600, so the halves are 0xD800 + 0x3D = 0xD83D
            // and 0xDC00 + 0x200 = 0xDE00.
            const char32_t v = cp - 0x10000;
            append_escape(out, 0xD800 + (v >> 10));
            append_escape(out, 0xDC00 + (v & 0x3FF));
        }
    }
    out += '"';
}

void append_value(std::string& out, const boost::json::value& value);

void append_object(std::string& out, const boost::json::object& object) {
    out += '{';
    bool first = true;
    for (const auto& member : object) {
        if (!first) out += ", ";
        first = false;
        append_string(out, member.key());
        out += ": ";
        append_value(out, member.value());
    }
    out += '}';
}

void append_array(std::string& out, const boost::json::array& array) {
    out += '[';
    bool first = true;
    for (const auto& element : array) {
        if (!first) out += ", ";
        first = false;
        append_value(out, element);
    }
    out += ']';
}

void append_value(std::string& out, const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null: out += "null"; break;
        case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
        case boost::json::kind::int64: out += std::to_string(value.get_int64()); break;
        case boost::json::kind::uint64: out += std::to_string(value.get_uint64()); break;
        case boost::json::kind::double_: out += format_double(value.get_double()); break;
        case boost::json::kind::string: append_string(out, value.get_string()); break;
        case boost::json::kind::array: append_array(out, value.get_array()); break;
        case boost::json::kind::object: append_object(out, value.get_object()); break;
    }
}

}  // namespace

std::string format_double(double value) {
    // NaN and the infinities leave first, because to_chars writes them without the exponent that
    // the steps below look for.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

    // Shortest round-trip digits, then laid out by the decimal exponent.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(end - buf));
    const size_t e_pos = sci.find('e');
    const int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
    std::string_view mantissa = sci.substr(0, e_pos);
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    // Without its point the mantissa is a plain digit string: 125.0 arrives as "1.25e+02" and
    // leaves digits "125" and exponent 2.
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }

    // Exponents -4 to 15 are written in fixed notation, so 1e15 still comes out as
    // "1000000000000000.0".
    if (exponent < -4 || exponent >= 16) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += std::string_view(digits).substr(1);
        }
        char exp_text[16];
        // At least two exponent digits; a third is kept, as in "1e+100".
        std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + exp_text;
    }
    // 0.00125 has digits "125" and exponent -3, so two zeros go between "0." and the digits.
    if (exponent < 0) return sign + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    const size_t int_len = static_cast<size_t>(exponent) + 1;
    // 1500 has digits "15" and int_len 4: two zeros fill the integer part, and ".0" keeps it
    // recognizable as a float.
    if (digits.size() <= int_len) return sign + digits + std::string(int_len - digits.size(), '0') + ".0";
    // The digits reach past the point: 12.5 has "125" and int_len 2, giving "12" and "5".
    return sign + digits.substr(0, int_len) + "." + digits.substr(int_len);
}

std::string write_json(const boost::json::value& value) {
    std::string out;
    append_value(out, value);
    return out;
}

}  // namespace razorezi
