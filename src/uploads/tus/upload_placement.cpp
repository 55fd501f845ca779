/*
 * Measures the names an upload would be stored under, and later moves its finished bytes there.
 * Both steps derive the folder from the same metadata through upload_folder, so the early check
 * and the placement start from the same input.
 */
#include "uploads/tus/upload_placement.hpp"

#include "uploads/placement.hpp"
#include "uploads/upload_names.hpp"
#include "platform/folder_ops.hpp"

namespace razorezi {

namespace {

// The counter prefix a clash adds stays far below this many characters.
constexpr std::size_t COUNTER_ROOM = 8;

}  // namespace

bool storage_names_fit(const Share& share, const UploadMetadata& metadata) {
    // This stamp serves only for measuring; place_upload is handed the one to store under.
    const std::string stamp = upload_time_stamp_now();
    const auto components = stored_components(upload_folder(share, metadata.dir), metadata.filename, stamp);
    for (const auto& component : components) {
        if (!platform::name_fits(component + std::string(COUNTER_ROOM, '0'))) return false;
    }
    return true;
}

FsResult<std::string> place_upload(const Share& share, StagingArea& staging, const std::string& id,
                                   const UploadMetadata& metadata, const std::string& stamp) {
    // Handed to place_file so that the move out of staging happens under the folder and name it
    // settles on.
    const auto move_in = [&](platform::NativeFile folder, const std::string& name) {
        return staging.move_out(id, folder, name);
    };
    auto placed = place_file(share, upload_folder(share, metadata.dir), metadata.filename, stamp, move_in);
    if (!placed) return placed.error();
    return std::move(placed->path);
}

}  // namespace razorezi
