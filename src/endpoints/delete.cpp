/*
 * Deletes one entry or a list of them, after the PIN has been accepted. Both endpoints read the
 * JSON body, check the PIN, find each path with deletable_location and remove it with remove_tree.
 * The single form turns a failure into an error reply; the bulk form carries on and reports
 * successes and failures side by side. Connected pages are told to refresh once the removals are
 * done.
 */
#include "endpoints/endpoints.hpp"

#include <variant>
#include <cerrno>
#include <optional>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "endpoints/fs_replies.hpp"
#include "endpoints/json_request.hpp"
#include "protocol/json_body.hpp"
#include "access/pin_refusal.hpp"
#include "notify/refresh_events.hpp"

namespace razorezi {

namespace {

// Where a share-relative path leads, when something is there and it is not
// the share folder itself.
FsResult<Location> deletable_location(const Share& share, std::string_view rel_path) {
    auto location = share.locate(rel_path);
    if (!location) return location;
    // The share folder itself is reported as ENOENT, just like a missing path, so no request can
    // remove the root of the share.
    if (!location->exists() || location->is_share_folder())
        return FsError{ENOENT, FsAction::resolve, std::string(rel_path)};
    return location;
}

// Removes what a path names; the failure, if any.
std::optional<FsError> remove_path(const Share& share, std::string_view rel_path) {
    // The path is looked up when its turn comes, not ahead of time, so it reflects earlier
    // removals in the same request: after "a", the path "a/b" is no longer found.
    const auto location = deletable_location(share, rel_path);
    if (!location) return location.error();
    if (auto removed = remove_tree(*location, rel_path); !removed) return removed.error();
    return std::nullopt;
}

}  // namespace

Response serve_delete(const Request& request, const EndpointServices& services) {
    auto read = read_json_request(request);
    // The variant holds either a finished error reply or the parsed object; the reply must be
    // returned before the std::get below, which would throw on it.
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const auto& fields = std::get<boost::json::object>(read);
    const std::string pin = member_text(fields, "pin");
    const std::string filename = member_text(fields, "filename");
    // Checked before the path is looked up, so a request without the right PIN learns nothing
    // about what exists. The throttle is shared across requests and with the bulk form.
    if (auto refused = pin_refusal(request, services.pin_throttle, services.site.pin, pin)) return std::move(*refused);

    const auto location = deletable_location(*services.share, filename);
    if (!location) return fs_error_reply(ShareUse::delete_one, location.error());
    if (auto removed = remove_tree(*location, filename); !removed)
        return fs_error_reply(ShareUse::delete_one, removed.error());
    // Reached only when the removal succeeded; the failures above return before it.
    services.refresh.announce_refresh(REFRESH_DELETE);
    return json_reply(boost::json::object{{"deleted", filename}});
}

Response serve_bulk_delete(const Request& request, const EndpointServices& services) {
    auto read = read_json_request(request);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const auto& fields = std::get<boost::json::object>(read);
    const std::string pin = member_text(fields, "pin");
    if (auto refused = pin_refusal(request, services.pin_throttle, services.site.pin, pin)) return std::move(*refused);

    boost::json::array deleted;
    boost::json::array errors;
    const boost::json::value* paths = fields.if_contains("paths");
    // A missing "paths", or one that is not an array, deletes nothing and is answered with two
    // empty lists.
    if (paths != nullptr && paths->is_array()) {
        for (const auto& entry : paths->get_array()) {
            if (!entry.is_string()) continue;
            const std::string_view text = entry.get_string();
            // A failure does not stop the loop or undo earlier removals, so a request can succeed
            // in part.
            auto failure = remove_path(*services.share, text);
            if (!failure) {
                deleted.emplace_back(text);
            } else if (const auto reply = reply_for(ShareUse::delete_many, *failure)) {
                // Each error is an object of its own with the path as its key, which keeps the
                // order and any repeated paths. A failure for which reply_for gives nothing
                // appears in neither list.
                errors.emplace_back(boost::json::object{{text, reply->message}});
            }
        }
    }
    // One announcement covers the whole batch. The test must stay ahead of the reply, which moves
    // `deleted` away.
    if (!deleted.empty()) services.refresh.announce_refresh(REFRESH_BULK_DELETE);
    return json_reply(boost::json::object{{"deleted", std::move(deleted)}, {"errors", std::move(errors)}});
}

}  // namespace razorezi
