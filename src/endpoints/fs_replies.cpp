#include "endpoints/fs_replies.hpp"

#include <cerrno>

namespace razorezi {

namespace {

constexpr const char* ACCESS_DENIED = "Access denied or file not found";

// Uploads report a path that would lead out of the share as the system
// reports a folder it may not write to.
FsError as_upload_failure(FsError error) {
    if (error.action == FsAction::resolve && (error.code == EXDEV || error.code == ELOOP)) error.code = EACCES;
    return error;
}

// A new folder, a rename or a move: what was asked of which name.
ErrorReply change_failure(const FsError& error) {
    if (names_nothing(error)) return ErrorReply{403, ACCESS_DENIED};
    switch (error.code) {
        case EEXIST:
        case ENOTEMPTY:
            return ErrorReply{409, "'" + error.name + "' already exists"};
        case EINVAL:
            return ErrorReply{400, "A folder cannot be moved into itself or a folder inside it"};
        case ENAMETOOLONG:
            return ErrorReply{400, "That path is too long"};
        default:
            return ErrorReply{500, "Failed: " + describe(error)};
    }
}

}  // namespace

bool names_nothing(const FsError& error) { return error.action == FsAction::resolve; }

std::optional<ErrorReply> reply_for(ShareUse use, const FsError& error) {
    switch (use) {
        case ShareUse::download:
            return ErrorReply{403, ACCESS_DENIED};
        case ShareUse::thumbnail:
            if (names_nothing(error)) return ErrorReply{404, "Not found"};
            return ErrorReply{415, "Thumbnail failed"};
        case ShareUse::delete_one:
            if (names_nothing(error)) return ErrorReply{403, ACCESS_DENIED};
            return ErrorReply{500, "Delete failed: " + describe(error)};
        case ShareUse::delete_many:
            if (names_nothing(error)) return std::nullopt;
            return ErrorReply{200, describe(error)};
        case ShareUse::upload:
            return ErrorReply{500, describe(as_upload_failure(error))};
        case ShareUse::change:
            return change_failure(error);
    }
    return ErrorReply{500, describe(error)};
}

Response fs_error_reply(ShareUse use, const FsError& error) {
    const auto reply = reply_for(use, error);
    return error_json(reply ? reply->status : 500, reply ? reply->message : describe(error));
}

}  // namespace razorezi
