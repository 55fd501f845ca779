#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>

namespace razorezi {

// The page template with every __LAN_URL__, then every __WS_URL__, then every
// __LOGO_URI__, then every __ACCESS__ (the access mode's name) replaced as plain text.
std::string build_html(std::string_view lan_url, std::string_view ws_url, std::string_view logo_uri,
                       std::string_view access = "full");

// The web app manifest, the same object at every request.
boost::json::object web_manifest();

// The service worker's script; its cache is named after the release.
std::string service_worker_js();

}  // namespace razorezi
