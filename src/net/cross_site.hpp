#pragma once

#include <optional>
#include <string_view>

namespace razorezi {

// The request headers that tell where a request comes from.
struct RequestSite {
    std::optional<std::string_view> origin;      // "Origin"
    std::optional<std::string_view> fetch_site;  // "Sec-Fetch-Site"
    std::optional<std::string_view> host;        // "Host"
    bool over_tls = false;                       // whether the request came over TLS (its page is https://)
};

// True when a browser says the request was made by another web site: an
// Origin that is not "http://" (over TLS "https://") followed by the
// request's own Host (the default port, 80 or 443, may be written or left out; letter case does not matter;
// "null" names no site of ours), or Sec-Fetch-Site "cross-site". A request
// with neither header, as curl and scripts send it, is not cross-site.
bool is_cross_site(const RequestSite& site);

}  // namespace razorezi
