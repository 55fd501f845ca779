#include "uploads/placement.hpp"

#include <cerrno>

#include "uploads/made_folders.hpp"
#include "uploads/upload_names.hpp"

namespace razorezi {

namespace {

std::string joined(const std::string& folder, const std::vector<std::string>& components) {
    const std::string inside = join_components(components);
    return folder.empty() ? inside : folder + "/" + inside;
}

// Claims the first free name: the final component, then with counter prefixes.
FsResult<std::string> claim_free_name(platform::NativeFile folder, const std::string& name, const NameClaim& claim) {
    for (unsigned long counter = 0;; ++counter) {
        std::string used = counter == 0 ? name : collision_name(name, counter);
        const FsStatus claimed = claim(folder, used);
        if (claimed) return used;
        if (claimed.error().code != EEXIST) return claimed.error();
    }
}

}  // namespace

UploadFolder upload_folder(const Share& share, std::string_view dir) {
    if (dir.empty()) return {};
    const auto location = share.locate(dir);
    if (!location || !location->is_folder()) return {};
    return {location->path, std::string(dir)};
}

std::vector<std::string> stored_components(const UploadFolder& folder, std::string_view sent_name,
                                           std::string_view stamp) {
    return storage_components(strip_folder_prefix(sent_name, folder.sent), stamp);
}

FsResult<PlacedFile> place_file(const Share& share, const UploadFolder& folder, std::string_view sent_name,
                                std::string_view stamp, const NameClaim& claim) {
    auto components = stored_components(folder, sent_name, stamp);
    const std::vector<std::string> folders(components.begin(), components.end() - 1);
    std::vector<std::string> made;
    auto opened = share.make_folders(folder.path, folders, made);
    if (!opened) {
        remove_made_folders(share, made);
        return opened.error();
    }
    auto used = claim_free_name(opened->get(), components.back(), claim);
    if (!used) {
        remove_made_folders(share, made);
        FsError failure = used.error();
        failure.name = joined(folder.path, components);
        return failure;
    }
    components.back() = *used;
    return PlacedFile{std::move(*opened), std::move(*used), joined(folder.path, components), std::move(made)};
}

}  // namespace razorezi
