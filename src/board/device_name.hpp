#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// A short name for the kind of device a browser runs on, read from its
// User-Agent ("Android phone", "iPhone", "Windows PC", "Mac", ...); empty
// when the text says nothing we recognise. Only shown beside a board entry,
// never trusted for anything.
std::string device_name(std::string_view user_agent);

}  // namespace razorezi
