/*
 * Lowercases text by code point, using sorted tables that are searched by bisection, so an
 * unsorted table would give wrong answers. Bytes that do not decode travel through as the
 * surrogates U+DC80 to U+DCFF, which valid input cannot produce because the decoder refuses
 * surrogates. unicode_lower_utf8 turns them back into the raw bytes, while lowered_sort_key
 * encodes them like other code points.
 */
#include "text/unicode_lower.hpp"

#include <algorithm>

#include "text/unicode_tables.hpp"
#include "text/utf8.hpp"

namespace razorezi {

namespace {

constexpr char32_t CAPITAL_SIGMA = 0x3A3;
constexpr char32_t SMALL_SIGMA = 0x3C3;
constexpr char32_t FINAL_SIGMA = 0x3C2;
constexpr char32_t CAPITAL_I_WITH_DOT = 0x130;
constexpr char32_t ESCAPE_BASE = 0xDC00;

bool in_ranges(const unicode::CodeRange* ranges, std::size_t count, char32_t c) {
    const auto* end = ranges + count;
    // This finds the first range that starts after c, so only the range before it can contain c;
    // at the very start there is none.
    const auto* it = std::upper_bound(ranges, end, c, [](char32_t v, const unicode::CodeRange& r) { return v < r.first; });
    return it != ranges && c <= (it - 1)->last;
}

bool is_cased(char32_t c) { return in_ranges(unicode::CASED, unicode::CASED_COUNT, c); }

bool is_case_ignorable(char32_t c) { return in_ranges(unicode::CASE_IGNORABLE, unicode::CASE_IGNORABLE_COUNT, c); }

char32_t simple_lower(char32_t c) {
    const auto* end = unicode::LOWER_MAP + unicode::LOWER_MAP_COUNT;
    const auto* it = std::lower_bound(unicode::LOWER_MAP, end, c,
                                      [](const unicode::LowerMapping& m, char32_t v) { return m.from < v; });
    // The search may stop at a larger entry, so equality decides; a character without a mapping is
    // returned unchanged.
    return it != end && it->from == c ? it->to : c;
}

// A capital sigma lowers to the final form when a cased letter precedes it
// and none follows it, case-ignorable characters skipped on both sides.
bool ends_a_word(std::u32string_view text, std::size_t at) {
    std::size_t before = at;
    while (before > 0 && is_case_ignorable(text[before - 1])) --before;
    if (before == 0 || !is_cased(text[before - 1])) return false;
    std::size_t after = at + 1;
    while (after < text.size() && is_case_ignorable(text[after])) ++after;
    return after == text.size() || !is_cased(text[after]);
}

}  // namespace

std::u32string decode_utf8_escaped(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8_at(bytes, i, cp);
        if (length == 0) {
            // Byte 0xFF becomes U+DCFF. ASCII bytes cannot get here, since they always decode.
            out += ESCAPE_BASE + static_cast<unsigned char>(bytes[i]);
            ++i;
            continue;
        }
        out += cp;
        i += length;
    }
    return out;
}

std::u32string unicode_lower(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < 0x80) {
            out += c >= 'A' && c <= 'Z' ? c + 32 : c;
        } else if (c == CAPITAL_SIGMA) {
            out += ends_a_word(text, i) ? FINAL_SIGMA : SMALL_SIGMA;
        } else if (c == CAPITAL_I_WITH_DOT) {
            // Appends two code points for one, so the result can be longer than the text and
            // positions in the two need not match.
            out += U"i\u0307";
        } else {
            out += simple_lower(c);
        }
    }
    return out;
}

std::string unicode_lower_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : unicode_lower(decode_utf8_escaped(text))) {
        const bool escaped_byte = c >= ESCAPE_BASE + 0x80 && c <= ESCAPE_BASE + 0xFF;
        if (escaped_byte) {
            out += static_cast<char>(c - ESCAPE_BASE);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

std::string lowered_sort_key(std::string_view name) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as ASCII.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string out;
    out.reserve(name.size());
    if (ascii) {
        for (const char c : name) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        return out;
    }
    // U+DCFF is written as ED B3 BF and sorts between U+D7FF and U+E000; the raw byte FF would
    // sort after every valid character.
    for (const char32_t c : unicode_lower(decode_utf8_escaped(name))) append_utf8(out, c);
    return out;
}

}  // namespace razorezi
