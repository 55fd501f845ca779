#include "uploads/tus/upload_placement.hpp"

#include <cerrno>
#include <vector>

#include "uploads/made_folders.hpp"
#include "uploads/upload_names.hpp"
#include "platform/folder_ops.hpp"

namespace razorezi {

namespace {

// The counter prefix a clash adds stays far below this many characters.
constexpr std::size_t COUNTER_ROOM = 8;

struct TargetFolder {
    std::string path;  // share-relative, "" for the share folder
    std::string sent;  // as the client named it
};

TargetFolder target_folder(const Share& share, const std::string& dir) {
    if (dir.empty()) return {};
    const auto location = share.locate(dir);
    if (!location || !location->is_folder()) return {};
    return {location->path, dir};
}

std::string joined(const std::string& folder, const std::vector<std::string>& components) {
    const std::string inside = join_components(components);
    return folder.empty() ? inside : folder + "/" + inside;
}

// Moves the file to the first free name: the final component, then with
// counter prefixes.
FsResult<std::string> move_to_free_name(StagingArea& staging, const std::string& id,
                                        platform::NativeFile folder, const std::string& name) {
    for (unsigned long counter = 0;; ++counter) {
        std::string used = counter == 0 ? name : collision_name(name, counter);
        auto moved = staging.move_out(id, folder, used);
        if (moved) return used;
        if (moved.error().code != EEXIST) return moved.error();
    }
}

}  // namespace

bool storage_names_fit(const UploadMetadata& metadata) {
    const std::string stamp = upload_time_stamp_now();
    const auto components = storage_components(metadata.filename, stamp);
    for (const auto& component : components) {
        if (!platform::name_fits(component + std::string(COUNTER_ROOM, '0'))) return false;
    }
    return true;
}

FsResult<std::string> place_upload(const Share& share, StagingArea& staging, const std::string& id,
                                   const UploadMetadata& metadata, const std::string& stamp) {
    const TargetFolder folder = target_folder(share, metadata.dir);
    auto components = storage_components(strip_folder_prefix(metadata.filename, folder.sent), stamp);
    const std::vector<std::string> folders(components.begin(), components.end() - 1);
    std::vector<std::string> made;
    auto opened = share.make_folders(folder.path, folders, made);
    if (!opened) {
        remove_made_folders(share, made);
        return opened.error();
    }
    auto used = move_to_free_name(staging, id, opened->get(), components.back());
    if (!used) {
        remove_made_folders(share, made);
        FsError failure = used.error();
        failure.name = joined(folder.path, components);
        return failure;
    }
    components.back() = std::move(*used);
    return joined(folder.path, components);
}

}  // namespace razorezi
