#pragma once

#include <string>

#include "uploads/tus/upload_metadata.hpp"
#include "share/fs_error.hpp"
#include "share/share.hpp"
#include "share/staging_area.hpp"

namespace razorezi {

// Whether the names an upload will be stored under (the time stamp, the
// folders of its file name and its own name, a counter prefix allowed for)
// fit the system's limit on one name; checked when the upload is created,
// so that a name the system must refuse is refused before any byte comes.
// Measured on the names placement will make: below the folder
// `metadata.dir` names, without the prefix the page adds for it.
bool storage_names_fit(const Share& share, const UploadMetadata& metadata);

// Moves a complete upload's bytes out of the staging area to its storage
// name: under the folder `metadata.dir` names when that is an existing
// folder of the share (the share folder otherwise), the file name cut into
// folders and made safe as /upload makes a part's name, `stamp` before its
// first component, folders made as needed, and a counter prefix ("1_",
// "2_", ...) on the last component while its name is taken: nothing is ever
// replaced. Gives the stored share-relative path ("/" between components).
// Folders made for a file that could not be moved are removed again.
FsResult<std::string> place_upload(const Share& share, StagingArea& staging, const std::string& id,
                                   const UploadMetadata& metadata, const std::string& stamp);

}  // namespace razorezi
