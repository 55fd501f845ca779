#include "net/cross_site.hpp"
#include "text/trimmed.hpp"
#include "text/ascii_case.hpp"

#include <string>

namespace razorezi {

namespace {

// "host[:port]" in lower case, the scheme's default port dropped.
std::string authority_key(std::string_view authority, std::string_view default_port) {
    std::string key = ascii_lower(trimmed(authority));
    if (key.ends_with(default_port)) key.resize(key.size() - default_port.size());
    return key;
}

// Whether `origin` ("http://host[:port]", or https:// over TLS) names the
// authority the request's Host header names: the page of this very server.
bool origin_matches_host(std::string_view origin, std::optional<std::string_view> host, bool over_tls) {
    const std::string_view scheme = over_tls ? "https://" : "http://";
    const std::string_view default_port = over_tls ? ":443" : ":80";
    const std::string text = ascii_lower(trimmed(origin));
    if (!host || !text.starts_with(scheme)) return false;
    const std::string_view authority = std::string_view(text).substr(scheme.size());
    if (authority.empty() || authority.find_first_of("/?#@ ") != std::string_view::npos) return false;
    return authority_key(authority, default_port) == authority_key(*host, default_port);
}

}  // namespace

bool is_cross_site(const RequestSite& site) {
    if (site.fetch_site && ascii_lower(trimmed(*site.fetch_site)) == "cross-site") return true;
    return site.origin && !origin_matches_host(*site.origin, site.host, site.over_tls);
}

}  // namespace razorezi
