/*
 * Lowercases Unicode text with sorted tables, plus special handling for capital sigma and the
 * dotted capital I. Bytes are first decoded to code points, with each invalid byte kept as a lone
 * surrogate so that nothing is lost, then lowered and encoded again. The two functions returning
 * bytes differ in that last step: unicode_lower_utf8 restores the invalid bytes, while
 * lowered_sort_key encodes their surrogates.
 */
#include "store/unicode_lower.hpp"

#include <algorithm>

#include "store/unicode_tables.hpp"

namespace razorezi {

namespace {

constexpr char32_t CAPITAL_SIGMA = 0x3A3;
constexpr char32_t SMALL_SIGMA = 0x3C3;
constexpr char32_t FINAL_SIGMA = 0x3C2;
constexpr char32_t CAPITAL_I_WITH_DOT = 0x130;
// Byte 0xFF becomes U+DCFF. The decoder rejects encoded surrogates, so in decoded text a value in
// this range can only be an escaped byte.
constexpr char32_t ESCAPE_BASE = 0xDC00;

// The ranges must be sorted and must not overlap: upper_bound finds the first one starting after
// c, which leaves the one before it as the only candidate.
bool in_ranges(const unicode::CodeRange* ranges, std::size_t count, char32_t c) {
    const auto* end = ranges + count;
    const auto* it = std::upper_bound(ranges, end, c, [](char32_t v, const unicode::CodeRange& r) { return v < r.first; });
    return it != ranges && c <= (it - 1)->last;
}

bool is_cased(char32_t c) { return in_ranges(unicode::CASED, unicode::CASED_COUNT, c); }

bool is_case_ignorable(char32_t c) { return in_ranges(unicode::CASE_IGNORABLE, unicode::CASE_IGNORABLE_COUNT, c); }

char32_t simple_lower(char32_t c) {
    const auto* end = unicode::LOWER_MAP + unicode::LOWER_MAP_COUNT;
    // Needs a table sorted by from; a code point without an entry is returned unchanged.
    const auto* it = std::lower_bound(unicode::LOWER_MAP, end, c,
                                      [](const unicode::LowerMapping& m, char32_t v) { return m.from < v; });
    return it != end && it->from == c ? it->to : c;
}

// A capital sigma lowers to the final form when a cased letter precedes it
// and none follows it, case-ignorable characters skipped on both sides.
bool ends_a_word(std::u32string_view text, std::size_t at) {
    std::size_t before = at;
    while (before > 0 && is_case_ignorable(text[before - 1])) --before;
    // A sigma standing alone, or after ignorable characters only, has no cased letter before it
    // and takes the small form.
    if (before == 0 || !is_cased(text[before - 1])) return false;
    std::size_t after = at + 1;
    while (after < text.size() && is_case_ignorable(text[after])) ++after;
    return after == text.size() || !is_cased(text[after]);
}

// Length of the valid UTF-8 sequence at bytes[i] and its code point; 0 when invalid.
std::size_t decode_one(std::string_view bytes, std::size_t i, char32_t& out) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    // The leading bits give the length: 110 is two bytes, 1110 three, 11110 four. A stray
    // continuation byte matches none and gives 0.
    const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return 0;
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects sequences longer than needed: C0 AF would decode to 0x2F, below the 0x80 that two
    // bytes must reach.
    static constexpr char32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for_length[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return length;
}

// UTF-8 of any code point, lone surrogates included, so byte order follows
// code-point order.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9: the top bits 3 go into the lead and the low six, 0x29, into the
        // second byte.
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

}  // namespace

std::u32string decode_utf8_escaped(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_one(bytes, i, cp);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the very next one and a valid
            // character after a broken sequence survives.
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
            // The neighbours are looked up in the input text, not in the lowered output.
            out += ends_a_word(text, i) ? FINAL_SIGMA : SMALL_SIGMA;
        } else if (c == CAPITAL_I_WITH_DOT) {
            // One code point becomes two here, so the reserved size is only a starting point.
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
        // Escapes start at U+DC80, because bytes below 0x80 always decode.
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
    // A pure ASCII name skips decoding and gets the same key the general path would give.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string out;
    out.reserve(name.size());
    if (ascii) {
        for (const char c : name) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        return out;
    }
    // Escaped bytes stay surrogates here, so byte 0xFF is written as ED B3 BF and the key sorts by
    // code point.
    for (const char32_t c : unicode_lower(decode_utf8_escaped(name))) append_utf8(out, c);
    return out;
}

}  // namespace razorezi
