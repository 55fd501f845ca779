#pragma once

#include <vips/vips8>

#include <string>

namespace razorezi {

// Copies the bytes of an encoder's result and releases it.
inline std::string take_blob(VipsBlob* blob) {
    std::size_t length = 0;
    const auto* data = static_cast<const char*>(vips_area_get_data(&blob->area, &length, nullptr, nullptr, nullptr));
    std::string bytes(data, length);
    vips_area_unref(&blob->area);
    return bytes;
}

}  // namespace razorezi
