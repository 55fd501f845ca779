#pragma once

#include <optional>
#include <string_view>

namespace razorezi {

// The value of the cookie `name` in a Cookie header ("a=1; b=2"), or
// nullopt when the header holds no cookie of that name. Surrounding quotes
// are kept: a session token never has any.
std::optional<std::string_view> cookie_value(std::string_view header, std::string_view name);

}  // namespace razorezi
