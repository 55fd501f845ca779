/*
 * Assembles unsigned integers of a chosen width from raw header bytes in either byte order. The
 * fixed-width helpers all go through one loop, which shifts values instead of copying memory, so
 * the result doesn't depend on the host's byte order. No function here checks bounds.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace razorezi {

// Unsigned integers stored in `bytes` at `at`; the caller has checked the length.
inline std::uint64_t read_uint(std::string_view bytes, std::size_t at, std::size_t width, bool big_endian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // Going through unsigned char keeps a byte of 0x80 or more from sign-extending and setting
        // the bits above it.
        const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i]));
        // Bytes 01 02 give 1 << 8 | 2 = 258 big-endian and 1 | 2 << 8 = 513 little-endian.
        value |= big_endian ? byte << (8 * (width - 1 - i)) : byte << (8 * i);
    }
    return value;
}

inline std::uint32_t be16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_uint(bytes, at, 2, true));
}
inline std::uint32_t be32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_uint(bytes, at, 4, true));
}
inline std::uint32_t le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_uint(bytes, at, 2, false));
}
inline std::uint32_t le24(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_uint(bytes, at, 3, false));
}
inline std::uint32_t le32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_uint(bytes, at, 4, false));
}
inline std::int32_t le32_signed(std::string_view bytes, std::size_t at) {
    return static_cast<std::int32_t>(le32(bytes, at));
}
inline unsigned byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace razorezi
