/*
 * Turns an Upload-Metadata header into the fields the server uses, cutting it at commas and
 * decoding each value as it goes. One bad item refuses the whole header, so a caller never sees
 * half-read metadata. The pairs are rebuilt from the items as sent, while the named fields hold
 * decoded text.
 */
#include "uploads/tus/upload_metadata.hpp"
#include "text/trimmed.hpp"

#include <cstdint>
#include <set>

#include "protocol/query.hpp"

namespace razorezi {

namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet_of(char c) {
    const auto at = ALPHABET.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool valid_key(std::string_view key) {
    if (key.empty()) return false;
    for (const unsigned char c : key) {
        if (c <= ' ' || c > '~' || c == ',') return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    std::size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    // Padding, where there is any, completes the last group of four.
    if (padding > 0 && (padding > 2 || text.size() % 4 != 0)) return std::nullopt;
    text.remove_suffix(padding);
    // Four digits carry three bytes, so a remainder of two or three digits still yields one or
    // two; a single leftover digit has 6 bits, less than a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const int sextet = sextet_of(c);
        if (sextet < 0) return std::nullopt;
        // For "TW" the sextets 19 and 22 make 1238 with 12 bits held; shifting right by 4 gives
        // 77, "M", and 4 bits stay for the next byte. Older bits may run off the top, as they are
        // already written out.
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return out;
}

std::optional<UploadMetadata> parse_upload_metadata(std::string_view header) {
    if (header.size() > UPLOAD_METADATA_LIMIT) return std::nullopt;
    UploadMetadata metadata;
    std::set<std::string, std::less<>> seen;
    while (!header.empty()) {
        const auto comma = header.find(',');
        const std::string_view item = trimmed(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        if (item.empty()) continue;
        const auto space = item.find(' ');
        const std::string_view key = item.substr(0, space);
        const std::string_view encoded = space == std::string_view::npos ? std::string_view{} : item.substr(space + 1);
        // Unknown keys are held to the same rules: a repeat of any key refuses the header.
        if (!valid_key(key) || !seen.emplace(key).second) return std::nullopt;
        auto value = decode_base64(encoded);
        if (!value) return std::nullopt;
        if (key == "filename") metadata.filename = sanitize_utf8(*value);
        if (key == "dir") metadata.dir = sanitize_utf8(*value);
        if (key == "batch") metadata.batch = std::move(*value);
        if (!metadata.pairs.empty()) metadata.pairs += ',';
        metadata.pairs += item;
    }
    // Measured on the decoded id, not its longer base64 form.
    if (metadata.batch.size() > BATCH_ID_LIMIT) return std::nullopt;
    return metadata;
}

}  // namespace razorezi
