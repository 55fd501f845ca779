#include "assets/logo.hpp"

#include "assets/resource_folder.hpp"
#include "embedded/resources_razorezi_logo_png.hpp"
#include "assets/file_bytes.hpp"

namespace razorezi {

std::filesystem::path logo_file_path() { return script_dir() / LOGO_FILE_NAME; }

std::filesystem::path icon_file_path() { return script_dir() / ICON_FILE_NAME; }

std::string_view builtin_logo_png() { return embedded::resources_razorezi_logo_png; }

std::string logo_image_png() {
    // Decided afresh at every use: a logo file added or removed while the
    // program runs counts from the next request on.
    if (auto file = read_file_if_exists(logo_file_path())) return std::move(*file);
    return std::string(builtin_logo_png());
}

}  // namespace razorezi
