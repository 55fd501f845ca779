#include "endpoints/page_html.hpp"

#include <boost/json/array.hpp>

#include "about/identity.hpp"
#include "embedded/web_index_html.hpp"
#include "embedded/web_sw_js.hpp"

namespace razorezi {

namespace {

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

std::string build_html(std::string_view lan_url, std::string_view ws_url, std::string_view logo_uri,
                       std::string_view access) {
    std::string page(embedded::web_index_html);
    page = replace_all(std::move(page), "__LAN_URL__", lan_url);
    page = replace_all(std::move(page), "__WS_URL__", ws_url);
    page = replace_all(std::move(page), "__LOGO_URI__", logo_uri);
    return replace_all(std::move(page), "__ACCESS__", access);
}

boost::json::object web_manifest() {
    boost::json::object icon;
    icon["src"] = "/logo.png";
    icon["sizes"] = "512x512";
    icon["type"] = "image/png";
    boost::json::object manifest;
    manifest["name"] = "Razorezi";
    manifest["short_name"] = "Razorezi";
    manifest["description"] = "Elite LAN File Sharing";
    manifest["start_url"] = "/";
    manifest["display"] = "standalone";
    manifest["background_color"] = "#0d0d1a";
    manifest["theme_color"] = "#7c5cff";
    manifest["icons"] = boost::json::array{icon};
    return manifest;
}

std::string service_worker_js() { return replace_all(std::string(embedded::web_sw_js), "__VERSION__", VERSION); }

}  // namespace razorezi
