#pragma once

#include <optional>
#include <string_view>

#include "protocol/request.hpp"
#include "protocol/response.hpp"
#include "uploads/tus/upload_clock.hpp"
#include "uploads/tus/upload_registry.hpp"

namespace razorezi {

// Replies of the resumable-upload endpoints: each one says the protocol
// version in Tus-Resumable, and refusals are the program's JSON error
// replies.

// A reply without body.
Response tus_reply(unsigned status);
// {"error": message}.
Response tus_error(unsigned status, std::string_view message);
Response tus_refusal(const UploadRefusal& refusal);

// Adds Upload-Offset.
void add_offset(Response& response, std::uint64_t offset);
// Adds Upload-Expires, the date the upload is removed unless it goes on.
void add_expiry(Response& response, UploadTime expires);

// 412 with the versions served, unless the request says Tus-Resumable 1.0.0.
std::optional<Response> version_refusal(const Request& request);

// The reply to a HEAD request: the same head, no body.
Response without_body(Response response);

}  // namespace razorezi
