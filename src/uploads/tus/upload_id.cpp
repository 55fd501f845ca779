/*
 * Draws ids by writing each random byte as two hex digits, and tests a text for that same length
 * and alphabet, so every id drawn here passes the test.
 */
#include "uploads/tus/upload_id.hpp"

#include <array>

#include "platform/random_bytes.hpp"

namespace razorezi {

namespace {

constexpr std::string_view HEX = "0123456789abcdef";
constexpr std::size_t ID_BYTES = UPLOAD_ID_BITS / 8;

}  // namespace

std::string random_upload_id() {
    std::array<unsigned char, ID_BYTES> bytes{};
    if (platform::random_bytes(bytes.data(), bytes.size()) != 0) return {};
    std::string id;
    id.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes) {
        // High half first: byte 0xA7 becomes "a7".
        id += HEX[byte >> 4];
        id += HEX[byte & 0xF];
    }
    return id;
}

bool is_upload_id(std::string_view text) {
    return text.size() == 2 * ID_BYTES && text.find_first_not_of(HEX) == std::string_view::npos;
}

}  // namespace razorezi
