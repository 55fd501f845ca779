#pragma once

#include <optional>
#include <string>

#include "protocol/response.hpp"
#include "share/fs_error.hpp"

namespace razorezi {

// The endpoints that touch the share, each with its own replies to failure.
enum class ShareUse { download, thumbnail, delete_one, delete_many, upload, change };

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

// That mapping as a JSON error reply ({"error": ...}); a failure the endpoint
// would pass over silently is answered 500 with its description.
Response fs_error_reply(ShareUse use, const FsError& error);

}  // namespace razorezi
