/*
 * Turns stored pixel values into colours in two ways: by table lookup for palette images, and by
 * masking and scaling for 16- and 32-bit pixels. Both objects are built once from the parsed
 * layout and only read afterwards. Bad masks are refused during construction, so converting a
 * pixel needs no error path.
 */
#include "images/bmp/bmp_colours.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "images/facts/byte_order.hpp"

namespace razorezi {

namespace {

// Entries a pixel of `bits` can name.
std::uint64_t addressable_entries(int bits) { return bits <= 8 ? std::uint64_t{1} << bits : 0; }

// Entries of `entry_bytes` that fit between `from` and `to`.
std::uint64_t entries_between(std::uint64_t from, std::uint64_t to, std::uint64_t entry_bytes) {
    // The comparison guards the unsigned subtraction, which would wrap if the table started past
    // the end; a partial last entry is rounded away.
    return to > from ? (to - from) / entry_bytes : 0;
}

}  // namespace

BmpPalette::BmpPalette(std::string_view file, const BmpLayout& layout) {
    const std::uint64_t entry_bytes = static_cast<std::uint64_t>(layout.palette_entry_bytes);
    const std::uint64_t room = std::min<std::uint64_t>(layout.pixel_offset, file.size());
    // The smallest of three limits wins: with 256 entries declared at 4 bits per pixel and room
    // for 10, the count is min(256, 16, 10) = 10.
    const std::uint64_t count = std::min({layout.palette_entries, addressable_entries(layout.bits_per_pixel),
                                          entries_between(layout.palette_offset, room, entry_bytes)});
    colours_.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(layout.palette_offset + i * entry_bytes);  // stored blue, green, red
        colours_.push_back({static_cast<unsigned char>(byte_at(file, at + 2)),
                            static_cast<unsigned char>(byte_at(file, at + 1)),
                            static_cast<unsigned char>(byte_at(file, at)), 255});
    }
}

ChannelMask::ChannelMask(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    const std::uint32_t run = mask >> shift_;
    // A contiguous run plus one shares no bit with the run: 0x03E0 shifts to 0x1F, and 0x1F & 0x20
    // is 0. Mask 0x5 fails, since 5 & 6 is 4.
    if ((run & (run + std::uint64_t{1})) != 0) throw std::runtime_error("BMP colour mask with a gap");
    top_ = run;
}

namespace {

// Bits a pixel of `bits` holds; masks reaching past them name nothing.
std::uint32_t pixel_bits(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1; }

BmpMasks uncompressed_masks(int bits) {
    if (bits == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

}  // namespace

BmpChannels::BmpChannels(const BmpLayout& layout) {
    const int bits = layout.bits_per_pixel;
    // Other depths keep four empty masks, so has_alpha() is false for them.
    if (bits != 16 && bits != 32) return;
    const bool bit_fields = layout.compression == BMP_BITFIELDS || layout.compression == BMP_ALPHA_BITFIELDS;
    BmpMasks masks = bit_fields ? layout.masks : uncompressed_masks(bits);
    // This also applies to uncompressed files, replacing the zero of the fixed table, so that an
    // alpha mask in the layout counts there too.
    masks.alpha = layout.masks.alpha;
    const std::uint32_t used = pixel_bits(bits);
    red_ = ChannelMask(masks.red & used);
    green_ = ChannelMask(masks.green & used);
    blue_ = ChannelMask(masks.blue & used);
    alpha_ = ChannelMask(masks.alpha & used);
}

}  // namespace razorezi
