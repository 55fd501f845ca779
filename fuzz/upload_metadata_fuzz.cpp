// Upload-Metadata and its base64: any header either parses into valid
// UTF-8 names and a batch id within its limit, or is refused; any bytes
// written in base64, with or without padding, decode to themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "protocol/query.hpp"
#include "uploads/tus/upload_metadata.hpp"

namespace {

// Padded base64, three bytes to four characters: "Man" is 0x4D616E, cut into 19, 22, 5 and 46,
// which gives "TWFu".
std::string encode_base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Comparing i + 2 avoids size() - 2, which would wrap around for fewer than three bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Where char is signed, a byte of 0x80 or more would be sign-extended over its neighbours'
        // bits without the casts to uint8_t.
        const auto group = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                           (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += ALPHABET[(group >> shift) & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // Absent low bytes count as zero: "M" gives 0x4D0000 and "TQ==", "Ma" gives 0x4D6100 and
        // "TWE=".
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (left == 2) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += ALPHABET[(group >> 18) & 63];
        out += ALPHABET[(group >> 12) & 63];
        out += left == 2 ? ALPHABET[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string bytes = input.ConsumeRandomLengthString(256);
    const std::string header = input.ConsumeRemainingBytesAsString();

    if (const auto parsed = razorezi::parse_upload_metadata(header)) {
        if (razorezi::sanitize_utf8(parsed->filename) != parsed->filename) __builtin_trap();
        if (razorezi::sanitize_utf8(parsed->dir) != parsed->dir) __builtin_trap();
        if (parsed->batch.size() > razorezi::BATCH_ID_LIMIT) __builtin_trap();
    }

    std::string padded = encode_base64(bytes);
    if (razorezi::decode_base64(padded) != bytes) __builtin_trap();
    while (padded.ends_with('=')) padded.pop_back();
    if (razorezi::decode_base64(padded) != bytes) __builtin_trap();
    // The parser is expected to sanitize the decoded name, so bytes that are not UTF-8 are
    // compared in their sanitized form.
    const auto back = razorezi::parse_upload_metadata("filename " + encode_base64(bytes));
    if (!back || back->filename != razorezi::sanitize_utf8(bytes)) __builtin_trap();
    return 0;
}
