#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "images/facts/bmp_header.hpp"

namespace razorezi {

struct Rgba {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;
};

// The colour table of a BMP of 1, 4 or 8 bits per pixel.
class BmpPalette {
public:
    // The entries the header declares, as far as they lie before the pixel
    // data and inside `file` (some writers declare more than they store).
    BmpPalette(std::string_view file, const BmpLayout& layout);

    // Black for an index past the stored entries.
    Rgba operator[](unsigned index) const { return index < colours_.size() ? colours_[index] : Rgba{}; }

private:
    std::vector<Rgba> colours_;
};

// One colour channel of a 16- or 32-bit pixel: a run of set bits.
class ChannelMask {
public:
    ChannelMask() = default;
    // Throws std::runtime_error for bits that are not one contiguous run.
    explicit ChannelMask(std::uint32_t mask);

    bool present() const { return mask_ != 0; }
    // The channel of `pixel` scaled to 0..255.
    unsigned char value(std::uint32_t pixel) const {
        if (mask_ == 0) return 0;
        const std::uint64_t raw = (pixel & mask_) >> shift_;
        return static_cast<unsigned char>((raw * 255 + top_ / 2) / top_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    std::uint64_t top_ = 1;  // the largest raw value
};

// How a 16- or 32-bit BMP packs its channels: the file's bit fields, or the
// fixed layouts of uncompressed files (5-5-5 and 8-8-8, the top bits unused).
// An alpha channel comes only from an alpha mask in the file.
class BmpChannels {
public:
    explicit BmpChannels(const BmpLayout& layout);

    bool has_alpha() const { return alpha_.present(); }
    Rgba colour(std::uint32_t pixel) const {
        return {red_.value(pixel), green_.value(pixel), blue_.value(pixel),
                alpha_.present() ? alpha_.value(pixel) : static_cast<unsigned char>(255)};
    }

private:
    ChannelMask red_;
    ChannelMask green_;
    ChannelMask blue_;
    ChannelMask alpha_;
};

}  // namespace razorezi
