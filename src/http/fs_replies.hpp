#pragma once

#include <optional>
#include <string>

#include "share/fs_error.hpp"

namespace razorezi {

// The endpoints that touch the share, each with its own replies to failure.
enum class ShareUse { download, thumbnail, delete_one, delete_many, upload };

struct ErrorReply {
    unsigned status = 500;
    std::string message;
};

// Whether the failure means the path named nothing the client may reach:
// refused, missing, outside the share, a link loop.
bool names_nothing(const FsError& error);

// The one mapping from a file-system failure to what the client is told.
// nullopt where the endpoint passes over the failure silently (a bulk
// delete skips paths that name nothing).
std::optional<ErrorReply> reply_for(ShareUse use, const FsError& error);

}  // namespace razorezi
