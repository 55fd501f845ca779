#pragma once

#include <variant>

#include <boost/json/object.hpp>

#include "protocol/json_body.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// The request's JSON object, or the reply refusing a body that is not one.
inline std::variant<boost::json::object, Response> read_json_request(const Request& request) {
    auto value = parse_json_body(request.body);
    if (!value || !value->is_object()) return error_json(400, "invalid JSON");
    return std::move(value->as_object());
}

}  // namespace razorezi
