#include "uploads/tus/tus_replies.hpp"

#include "uploads/tus/tus_headers.hpp"

namespace razorezi {

namespace {

void add_version(Response& response) { response.headers.emplace_back("Tus-Resumable", std::string(TUS_VERSION)); }

}  // namespace

Response tus_reply(unsigned status) {
    Response response;
    response.status = status;
    add_version(response);
    return response;
}

Response tus_error(unsigned status, std::string_view message) {
    Response response = error_json(status, message);
    add_version(response);
    return response;
}

Response tus_refusal(const UploadRefusal& refusal) { return tus_error(refusal.status, refusal.message); }

void add_offset(Response& response, std::uint64_t offset) {
    response.headers.emplace_back("Upload-Offset", std::to_string(offset));
}

void add_expiry(Response& response, UploadTime expires) {
    response.headers.emplace_back("Upload-Expires", http_date_of(UploadClock::to_time_t(expires)));
}

std::optional<Response> version_refusal(const Request& request) {
    if (request.header("Tus-Resumable") == TUS_VERSION) return std::nullopt;
    Response response = tus_error(412, "Tus-Resumable 1.0.0 required");
    response.headers.emplace_back("Tus-Version", std::string(TUS_VERSION));
    return response;
}

Response without_body(Response response) {
    response.body = std::monostate{};
    return response;
}

}  // namespace razorezi
