#include "endpoints/endpoints.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <boost/json/object.hpp>

#include "access/pin_refusal.hpp"
#include "board/board_events.hpp"
#include "board/device_name.hpp"
#include "board/post_rate.hpp"
#include "board/text_board.hpp"
#include "notify/refresh_events.hpp"
#include "protocol/json_body.hpp"
#include "text/console_log.hpp"

namespace razorezi {

namespace {

// A text longer than this is shown cut on the console (the board keeps it whole).
constexpr std::size_t CONSOLE_TEXT_SHOWN = 2000;

// The request's JSON object, or the error reply. Bytes that are not UTF-8
// get an answer that says so, not a bare "invalid JSON".
std::variant<boost::json::object, Response> read_json_object(const Request& request) {
    const auto text = json_body_text(request.body);
    if (!text || !is_valid_utf8(*text)) return error_json(400, "The text must be valid UTF-8");
    auto value = parse_json_body(request.body);
    if (!value || !value->is_object()) return error_json(400, "invalid JSON");
    return std::move(value->as_object());
}

Response too_fast(std::chrono::seconds retry_after) {
    const std::string seconds = std::to_string(retry_after.count());
    Response response = error_json(429, "Too many texts from this address, try again in " + seconds + " s");
    response.headers.emplace_back("Retry-After", seconds);
    return response;
}

Response refusal_reply(PostRefusal refusal, const TextBoard& board) {
    switch (refusal) {
        case PostRefusal::empty:
            return error_json(400, "The text is empty");
        case PostRefusal::too_long:
            return error_json(413, "The text is too long: at most " + std::to_string(board.limits().max_entry_bytes) +
                                       " bytes");
        case PostRefusal::not_utf8:
            break;
    }
    return error_json(400, "The text must be valid UTF-8");
}

// The first `limit` bytes of UTF-8 text, cut before a character, never inside one.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return text.substr(0, limit);
}

void print_received(const BoardEntry& entry) {
    const std::string_view shown = cut_at_character(entry.text, CONSOLE_TEXT_SHOWN);
    std::string line = "  \U0001F4AC Text from " + entry.from;
    if (!entry.device.empty()) line += " (" + entry.device + ")";
    line += ": " + std::string(shown);
    if (shown.size() < entry.text.size()) line += " \u2026 (" + std::to_string(entry.text.size()) + " bytes)";
    log_line(LogStream::running, line);
}

std::optional<std::uint64_t> entry_id(std::string_view text) {
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return id;
}

}  // namespace

Response serve_text_list(const Request&, const EndpointServices& services) {
    return json_text_reply(entries_json(services.board.entries()));
}

Response serve_text_post(const Request& request, const EndpointServices& services) {
    if (const auto wait = services.post_rate.take(request.client)) return too_fast(*wait);
    auto read = read_json_object(request);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const auto& fields = std::get<boost::json::object>(read);
    const boost::json::value* text = fields.if_contains("text");
    if (text == nullptr || !text->is_string()) return error_json(400, "Send the text as {\"text\": \"...\"}");
    const std::string device = device_name(request.header("User-Agent").value_or(""));
    auto posted = services.board.post(std::string(text->get_string()), request.client, device);
    if (const auto* refusal = std::get_if<PostRefusal>(&posted)) return refusal_reply(*refusal, services.board);
    const auto& entry = std::get<BoardEntry>(posted);
    services.refresh.send_event(text_added_event(entry));
    print_received(entry);
    return json_reply(boost::json::object{{"entry", entry_json(entry)}}, 201);
}

Response serve_text_delete(const Request& request, const EndpointServices& services) {
    auto read = read_json_object(request);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const std::string pin = member_text(std::get<boost::json::object>(read), "pin");
    if (auto refused = pin_refusal(request, services.pin_throttle, services.site.pin, pin)) return std::move(*refused);
    const auto id = entry_id(request.route_rest);
    if (!id || !services.board.remove(*id)) return error_json(404, "No such text on the board");
    services.refresh.send_event(text_removed_event({*id}));
    return json_reply(boost::json::object{{"deleted", *id}});
}

Response serve_text_clear(const Request& request, const EndpointServices& services) {
    auto read = read_json_object(request);
    if (auto* reply = std::get_if<Response>(&read)) return std::move(*reply);
    const std::string pin = member_text(std::get<boost::json::object>(read), "pin");
    if (auto refused = pin_refusal(request, services.pin_throttle, services.site.pin, pin)) return std::move(*refused);
    const auto ids = services.board.clear();
    if (!ids.empty()) services.refresh.send_event(text_removed_event(ids));
    return json_reply(boost::json::object{{"cleared", ids.size()}});
}

}  // namespace razorezi
