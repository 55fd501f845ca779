#include <optional>
#include <string>
#include <variant>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "access/pin_refusal.hpp"
#include "endpoints/endpoints.hpp"
#include "endpoints/fs_replies.hpp"
#include "endpoints/json_request.hpp"
#include "notify/refresh_events.hpp"
#include "share/entry_changes.hpp"
#include "share/share_path.hpp"

namespace razorezi {

namespace {

// The JSON fields of a change request whose PIN is right, or the reply refusing it.
std::variant<boost::json::object, Response> pinned_fields(const Request& request, const EndpointServices& services) {
    auto read = read_json_request(request);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const auto& fields = std::get<boost::json::object>(read);
    if (auto refused = pin_refusal(request, services.pin_throttle, services.site.pin, member_text(fields, "pin")))
        return std::move(*refused);
    return std::move(std::get<boost::json::object>(read));
}

// A string member, or nullopt when absent or of another kind.
std::optional<std::string> text_member(const boost::json::object& fields, std::string_view key) {
    const auto* value = fields.if_contains(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return std::string(value->get_string());
}

// A path's folder and final component, split at its last separator of either kind.
std::pair<std::string, std::string> split_last(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const auto at = path.find_last_of("/\\");
    if (at == std::string_view::npos) return {"", std::string(path)};
    return {std::string(path.substr(0, at)), std::string(path.substr(at + 1))};
}

Response name_refused(const std::string& reason) { return error_json(400, reason); }

}  // namespace

Response serve_mkdir(const Request& request, const EndpointServices& services) {
    auto read = pinned_fields(request, services);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const auto path = text_member(std::get<boost::json::object>(read), "path");
    if (!path) return error_json(400, "Missing path");
    const auto [folder, name] = split_last(*path);
    if (auto refused = name_refusal(name)) return name_refused(*refused);
    auto made = make_new_folder(*services.share, folder, name);
    if (!made) return fs_error_reply(ShareUse::change, made.error());
    services.refresh.announce_refresh(REFRESH_MKDIR);
    return json_reply(boost::json::object{{"created", *made}});
}

Response serve_rename(const Request& request, const EndpointServices& services) {
    auto read = pinned_fields(request, services);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const auto& fields = std::get<boost::json::object>(read);
    const auto path = text_member(fields, "path");
    const auto name = text_member(fields, "name");
    if (!path || !name) return error_json(400, "Missing path or name");
    if (auto refused = name_refusal(*name)) return name_refused(*refused);
    auto renamed = rename_entry(*services.share, *path, *name);
    if (!renamed) return fs_error_reply(ShareUse::change, renamed.error());
    services.refresh.announce_refresh(REFRESH_RENAME);
    return json_reply(boost::json::object{{"renamed", *path}, {"to", *renamed}});
}

Response serve_move(const Request& request, const EndpointServices& services) {
    auto read = pinned_fields(request, services);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const auto& fields = std::get<boost::json::object>(read);
    const auto to = text_member(fields, "to");
    const auto* paths = fields.if_contains("paths");
    if (!to || paths == nullptr || !paths->is_array()) return error_json(400, "Missing paths or to");
    const auto target = services.share->locate(*to);
    if (!target) return fs_error_reply(ShareUse::change, target.error());
    if (!target->is_folder()) return error_json(400, "The target is not a folder");

    boost::json::array moved;
    boost::json::array errors;
    for (const auto& entry : paths->get_array()) {
        if (!entry.is_string()) continue;
        const std::string_view text = entry.get_string();
        auto done = move_entry_into(*services.share, text, *target);
        if (done) {
            moved.emplace_back(boost::json::object{{"from", text}, {"to", *done}});
        } else {
            const auto reply = reply_for(ShareUse::change, done.error());
            errors.emplace_back(boost::json::object{{text, reply ? reply->message : describe(done.error())}});
        }
    }
    if (!moved.empty()) services.refresh.announce_refresh(REFRESH_MOVE);
    return json_reply(boost::json::object{{"moved", std::move(moved)}, {"errors", std::move(errors)}});
}

}  // namespace razorezi
