#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_file.hpp"
#include "share/fs_error.hpp"
#include "share/share.hpp"

namespace razorezi {

// The folder an upload is stored relative to.
struct UploadFolder {
    std::string path;  // share-relative, "" for the share folder
    std::string sent;  // as the client named it ("" when none)
};

// The folder `dir` names when that is an existing folder of the share; the
// share folder otherwise (an empty or unusable `dir` is passed over).
UploadFolder upload_folder(const Share& share, std::string_view dir);

// The components a file sent as `sent_name` is stored under below
// `folder`: a prefix the page adds for the open folder removed, the rest
// cut into folders and made safe, `stamp` before the first.
std::vector<std::string> stored_components(const UploadFolder& folder, std::string_view sent_name,
                                           std::string_view stamp);

// Takes `name` in the open `folder` for the upload's bytes (creating a new
// file there, or moving a finished file in): done, EEXIST when something
// holds the name already, or the failure.
using NameClaim = std::function<FsStatus(platform::NativeFile folder, const std::string& name)>;

// Where an upload's file now stands.
struct PlacedFile {
    platform::UniqueFile folder;     // the folder holding it, still open
    std::string name;                // its name there, counter prefix included
    std::string path;                // share-relative, "/" between components
    std::vector<std::string> made;   // folders made for it, share-relative, outermost first
};

// The one placement step of both upload paths: the stored components of
// the sent name (above), the folders made below `folder`
// through the share (a planted link cannot lead out), and the last
// component claimed, with a counter prefix ("1_", "2_", ...) while its name
// is taken: nothing is ever replaced. On failure the folders it made are
// removed again and the error names the share-relative path.
FsResult<PlacedFile> place_file(const Share& share, const UploadFolder& folder, std::string_view sent_name,
                                std::string_view stamp, const NameClaim& claim);

}  // namespace razorezi
