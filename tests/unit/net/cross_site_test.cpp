/*
 * Tables of header values drive is_cross_site(), which tells whether another site's page sent a
 * request. Each row holds headers and the expected verdict, passed in the order Origin,
 * Sec-Fetch-Site, Host and, in the TLS test, a flag. The flag decides which scheme an Origin must
 * have, and with it the default port.
 */
#include "net/cross_site.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

using Header = std::optional<std::string_view>;
// An absent header, not the same as an empty one: an empty Origin is refused below, an absent one
// can pass.
constexpr Header NONE = std::nullopt;

// Letter case and outer spaces do not count, and a port left out on either side means 80. Text
// after the port, a user part, or a missing or empty Host makes the request cross-site.
TEST(IsCrossSite, AnOriginMustNameThisServerAsTheHostHeaderDoes) {
    const struct {
        Header origin, host;
        bool cross;
    } cases[] = {
        {"http://192.168.1.20:8080", "192.168.1.20:8080", false},
        {"HTTP://Share.Local:8080", "share.local:8080", false},
        {"http://192.168.1.20", "192.168.1.20:80", false},
        {"http://192.168.1.20:80", "192.168.1.20", false},
        {" http://127.0.0.1:8080 ", "127.0.0.1:8080", false},
        {"http://192.168.1.20:8081", "192.168.1.20:8080", true},
        {"http://192.168.1.21:8080", "192.168.1.20:8080", true},
        {"https://192.168.1.20:8080", "192.168.1.20:8080", true},
        {"http://evil.example", "192.168.1.20:8080", true},
        {"http://192.168.1.20:8080.evil.example", "192.168.1.20:8080", true},
        {"http://192.168.1.20:8080/", "192.168.1.20:8080", true},
        {"http://user@192.168.1.20:8080", "192.168.1.20:8080", true},
        {"null", "192.168.1.20:8080", true},
        {"", "192.168.1.20:8080", true},
        {"http://", "", true},
        {"http://192.168.1.20:8080", NONE, true},
        {"http://192.168.1.20:8080", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_cross_site({c.origin, NONE, c.host}), c.cross)
            << "Origin '" << c.origin.value_or("(none)") << "', Host '" << c.host.value_or("(none)") << "'";
    }
}

// With the flag set, an http Origin is refused even when host and port match. A port left out now
// means 443, so an https Origin ending in :80 does not match a Host without a port.
TEST(IsCrossSite, OverTlsTheOriginMustBeHttpsWithItsOwnDefaultPort) {
    const struct {
        Header origin, host;
        bool cross;
    } cases[] = {
        {"https://192.168.1.20:8080", "192.168.1.20:8080", false},
        {"HTTPS://Share.Local:8080", "share.local:8080", false},
        {"https://192.168.1.20", "192.168.1.20:443", false},
        {"https://192.168.1.20:443", "192.168.1.20", false},
        {"http://192.168.1.20:8080", "192.168.1.20:8080", true},
        {"https://192.168.1.20:80", "192.168.1.20", true},
        {"https://192.168.1.20:8081", "192.168.1.20:8080", true},
        {"https://evil.example", "192.168.1.20:8080", true},
        {"null", "192.168.1.20:8080", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_cross_site({c.origin, NONE, c.host, true}), c.cross)
            << "Origin '" << c.origin.value_or("(none)") << "', Host '" << c.host.value_or("(none)") << "'";
    }
}

// The value cross-site refuses even beside a matching Origin. The other values do not overrule
// Origin: same-site with port 9000 against a Host on 8080 is still refused.
TEST(IsCrossSite, FetchMetadataRefusesOnlyCrossSite) {
    const struct {
        Header fetch_site, origin;
        bool cross;
    } cases[] = {
        {"cross-site", NONE, true},
        {"Cross-Site", NONE, true},
        {"cross-site", "http://127.0.0.1:8080", true},
        {"same-origin", NONE, false},
        {"same-site", NONE, false},
        {"none", NONE, false},
        {"same-origin", "http://127.0.0.1:8080", false},
        {"same-site", "http://127.0.0.1:9000", true},
    };
    for (const auto& c : cases) {
        // Every row must set fetch_site, as the failure message dereferences it.
        EXPECT_EQ(is_cross_site({c.origin, c.fetch_site, "127.0.0.1:8080"}), c.cross)
            << "Sec-Fetch-Site '" << *c.fetch_site << "', Origin '" << c.origin.value_or("(none)") << "'";
    }
}

TEST(IsCrossSite, ARequestWithoutEitherHeaderIsNot) {
    EXPECT_FALSE(is_cross_site({NONE, NONE, "127.0.0.1:8080"}));
    EXPECT_FALSE(is_cross_site({NONE, NONE, NONE}));
}

}  // namespace
}  // namespace razorezi
