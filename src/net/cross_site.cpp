#include "net/cross_site.hpp"
#include "text/trimmed.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace razorezi {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// "host[:port]" in lower case, the scheme's default port dropped.
std::string authority_key(std::string_view authority, std::string_view default_port) {
    std::string key = lower(trimmed(authority));
    if (key.ends_with(default_port)) key.resize(key.size() - default_port.size());
    return key;
}

bool names_this_server(std::string_view origin, std::optional<std::string_view> host, bool over_tls) {
    const std::string_view scheme = over_tls ? "https://" : "http://";
    const std::string_view default_port = over_tls ? ":443" : ":80";
    const std::string text = lower(trimmed(origin));
    if (!host || !text.starts_with(scheme)) return false;
    const std::string_view authority = std::string_view(text).substr(scheme.size());
    if (authority.empty() || authority.find_first_of("/?#@ ") != std::string_view::npos) return false;
    return authority_key(authority, default_port) == authority_key(*host, default_port);
}

}  // namespace

bool is_cross_site(const RequestSite& site) {
    if (site.fetch_site && lower(trimmed(*site.fetch_site)) == "cross-site") return true;
    return site.origin && !names_this_server(*site.origin, site.host, site.over_tls);
}

}  // namespace razorezi
