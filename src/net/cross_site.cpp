#include "net/cross_site.hpp"
#include "text/trimmed.hpp"
#include "text/ascii_case.hpp"

#include <string>

namespace razorezi {

namespace {

// "host[:port]" in lower case, the default port dropped.
std::string authority_key(std::string_view authority) {
    std::string key = ascii_lower(trimmed(authority));
    if (key.ends_with(":80")) key.resize(key.size() - 3);
    return key;
}

// Whether `origin` ("http://host[:port]") names the authority the request's
// Host header names: the page of this very server.
bool origin_matches_host(std::string_view origin, std::optional<std::string_view> host) {
    constexpr std::string_view SCHEME = "http://";
    const std::string text = ascii_lower(trimmed(origin));
    if (!host || !text.starts_with(SCHEME)) return false;
    const std::string_view authority = std::string_view(text).substr(SCHEME.size());
    if (authority.empty() || authority.find_first_of("/?#@ ") != std::string_view::npos) return false;
    return authority_key(authority) == authority_key(*host);
}

}  // namespace

bool is_cross_site(const RequestSite& site) {
    if (site.fetch_site && ascii_lower(trimmed(*site.fetch_site)) == "cross-site") return true;
    return site.origin && !origin_matches_host(*site.origin, site.host);
}

}  // namespace razorezi
