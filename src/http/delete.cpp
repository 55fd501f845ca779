/*
 * Answers the single and the bulk delete request. Both read a size-limited JSON body, check its
 * PIN, and resolve each path to an existing place other than the share folder before removing it.
 * Connected clients are told to refresh only after something was deleted. The single form reports
 * a failure as an error status, while the bulk form collects failures and carries on.
 */
#include "http/razorezi_handler.hpp"

#include <array>
#include <filesystem>
#include <optional>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "app/config.hpp"
#include "http/json_body.hpp"
#include "notify/hub.hpp"
#include "store/remove_tree.hpp"
#include "store/safe_path.hpp"

namespace razorezi {

namespace {

// Far above any real list of paths; keeps a hostile body out of memory.
constexpr std::size_t JSON_BODY_LIMIT = 16 * 1024 * 1024;

// Reads the body, at most JSON_BODY_LIMIT bytes; nullopt when it is longer.
std::optional<std::string> read_bounded_body(Exchange& ex) {
    // Refuses a body by its declared length before reading any of it; the loop below still counts
    // the bytes that really arrive.
    if (ex.content_length() > JSON_BODY_LIMIT) return std::nullopt;
    std::string body;
    std::array<char, 64 * 1024> chunk;
    while (const std::size_t got = ex.read_body_some(chunk.data(), chunk.size())) {
        // Checked before appending, so the string never grows past the limit; a body of exactly 16
        // MiB is still accepted.
        if (body.size() + got > JSON_BODY_LIMIT) return std::nullopt;
        body.append(chunk.data(), got);
    }
    return body;
}

// The request's JSON object, or nullopt once the error reply has gone out.
std::optional<boost::json::object> read_json_request(RazoreziHandler& handler) {
    const auto body = read_bounded_body(handler.exchange());
    if (!body) {
        handler.send_error_json(413, "Request body too large");
        return std::nullopt;
    }
    auto value = parse_json_body(*body);
    // Valid JSON of another kind, such as an array or a number, is refused here too, so as_object
    // below cannot throw.
    if (!value || !value->is_object()) {
        handler.send_error_json(400, "invalid JSON");
        return std::nullopt;
    }
    return std::move(value->as_object());
}

// Where a share-relative path leads, when something is there and it is not
// the share folder itself.
std::optional<std::filesystem::path> deletable_location(std::string_view rel_path) {
    auto location = safe_path(rel_path);
    if (!location) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(*location, ec)) return std::nullopt;
    // Compares the file system objects rather than the spelling of the paths. A comparison that
    // fails counts as a refusal, so the share folder is not deleted merely because it could not be
    // recognised.
    if (std::filesystem::equivalent(*location, CONFIG.share_dir.value_or(""), ec) || ec) return std::nullopt;
    return location;
}

}  // namespace

void RazoreziHandler::_handle_delete() {
    const auto request = read_json_request(*this);
    if (!request) return;
    const std::string pin = member_text(*request, "pin");
    const std::string filename = member_text(*request, "filename");
    // Comes before the path is looked up, so a request without a passing PIN learns nothing about
    // which files exist.
    if (!_pin_passes(pin)) return;

    const auto location = deletable_location(filename);
    // A refused path and a missing one get the same reply.
    if (!location) return send_error_json(403, "Access denied or file not found");
    try {
        remove_tree(*location, filename);
    } catch (const std::exception& error) {
        return send_error_json(500, std::string("Delete failed: ") + error.what());
    }
    ws_broadcast(REFRESH_DELETE);
    send_json(boost::json::object{{"deleted", filename}});
}

void RazoreziHandler::_handle_bulk_delete() {
    const auto request = read_json_request(*this);
    if (!request) return;
    const std::string pin = member_text(*request, "pin");
    if (!_pin_passes(pin)) return;

    boost::json::array deleted;
    boost::json::array errors;
    // A missing or non-array "paths" is no error: the reply then holds two empty lists.
    const boost::json::value* paths = request->if_contains("paths");
    if (paths != nullptr && paths->is_array()) {
        for (const auto& entry : paths->get_array()) {
            if (!entry.is_string()) continue;
            const std::string_view text = entry.get_string();
            const auto location = deletable_location(text);
            // Skipped paths appear in neither list. This also covers a path given twice, or one
            // inside a folder removed earlier in the same request, since it no longer exists when
            // its turn comes.
            if (!location) continue;
            try {
                remove_tree(*location, text);
                deleted.emplace_back(text);
            } catch (const std::exception& error) {
                // Each failure becomes a one-member object, path to message, and the loop goes on
                // with the next path.
                errors.emplace_back(boost::json::object{{text, error.what()}});
            }
        }
    }
    // One refresh serves the whole batch, and partial success is enough to send it.
    if (!deleted.empty()) ws_broadcast(REFRESH_BULK_DELETE);
    send_json(boost::json::object{{"deleted", std::move(deleted)}, {"errors", std::move(errors)}});
}

}  // namespace razorezi
