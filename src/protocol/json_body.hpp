#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace razorezi {

// The text of a JSON request body as UTF-8: UTF-8 with or without a
// byte-order mark, UTF-16 and UTF-32 recognised by their mark or by the
// pattern of zero bytes at the start. nullopt when the bytes are not valid
// in the encoding found.
std::optional<std::string> json_body_text(std::string_view body);

// Parses a request body as JSON; nullopt when it is not JSON (an empty body,
// invalid text, or nesting deeper than any real request needs).
std::optional<boost::json::value> parse_json_body(std::string_view body);

// The text of a member: a string unchanged, an integer as its decimal
// digits; absent or any other kind of value counts as "".
std::string member_text(const boost::json::object& object, std::string_view key);

}  // namespace razorezi
