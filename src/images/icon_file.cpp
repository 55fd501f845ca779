/*
 * Builds a multi-size Windows icon in memory from one encoded picture, and writes it to disk when
 * the logo exists and the icon does not. The picture becomes one 8-bit sRGB image with alpha, from
 * which a PNG is made per size. The icon is then assembled front to back: header, directory
 * entries, PNG data. Entries and data must follow the same order, because each entry holds the
 * byte offset of its PNG.
 */
#include "images/icon_file.hpp"

#include <vips/vips8>

#include <cstdint>
#include <vector>

#include "assets/file_bytes.hpp"
#include "assets/logo.hpp"
#include "images/vips_blob.hpp"
#include "images/vips_runtime.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

using vips::VImage;

constexpr std::size_t ICONDIR_SIZE = 6;
constexpr std::size_t ICONDIRENTRY_SIZE = 16;

// Low byte first whatever the host's byte order, as the ICO format requires: 256 is appended as 00
// 01.
void put_u16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, static_cast<std::uint16_t>(value & 0xffff));
    put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

VImage as_srgb_with_alpha(VImage image) {
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() == 3) image = image.bandjoin_const({255});
    return image;
}

std::string square_png(const VImage& picture, int side) {
    const VImage fitted = picture.thumbnail_image(side, VImage::option()->set("height", side));
    // A 400 x 200 picture at side 64 is fitted to 64 x 32 and placed at left 0, top 16. The added
    // border is zero in every band, alpha included, so it is transparent; this relies on the alpha
    // band being there already.
    const VImage square = fitted.embed((side - fitted.width()) / 2, (side - fitted.height()) / 2, side, side,
                                       VImage::option()->set("extend", VIPS_EXTEND_BLACK));
    return take_blob(square.pngsave_buffer(VImage::option()->set("strip", true)));
}

}  // namespace

std::string build_ico(std::string_view picture) {
    ensure_vips();
    // Random access, because the same image is read again for each size; sequential access allows
    // one pass only.
    const VImage source = as_srgb_with_alpha(
        VImage::new_from_buffer(picture.data(), picture.size(), "", VImage::option()->set("access", VIPS_ACCESS_RANDOM)));

    std::vector<std::string> entries;
    for (const int side : ICON_SIZES) entries.push_back(square_png(source, side));

    std::string ico;
    put_u16(ico, 0);  // reserved
    put_u16(ico, 1);  // type: icon
    put_u16(ico, static_cast<std::uint16_t>(entries.size()));
    // PNG data starts after the whole directory: with six sizes, at 6 + 16 * 6 = 102.
    std::uint32_t offset = ICONDIR_SIZE + ICONDIRENTRY_SIZE * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int side = ICON_SIZES[i];
        ico += static_cast<char>(side >= 256 ? 0 : side);  // width; 0 stands for 256
        ico += static_cast<char>(side >= 256 ? 0 : side);  // height
        ico += '\0';                                        // palette size
        ico += '\0';                                        // reserved
        put_u16(ico, 1);                                    // colour planes
        put_u16(ico, 32);                                   // bits per pixel
        put_u32(ico, static_cast<std::uint32_t>(entries[i].size()));
        put_u32(ico, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    for (const auto& entry : entries) ico += entry;
    return ico;
}

void ensure_icon_file() {
    try {
        std::error_code ec;
        if (!std::filesystem::exists(logo_file_path(), ec)) return;
        // An error while checking counts as present, so in doubt nothing is written.
        if (std::filesystem::exists(icon_file_path(), ec) || ec) return;
        const auto logo = read_file_if_exists(logo_file_path());
        if (!logo) return;
        write_file_atomically(icon_file_path(), build_ico(*logo));
        log_line(LogStream::running, "  \u2728 Generated " + std::string(ICON_FILE_NAME));
    } catch (const std::exception& error) {
        log_line(LogStream::running, "  [Razorezi] Failed to generate ICO: " + failure_text(error));
    }
}

}  // namespace razorezi
