/*
 * Checks the key under which limit_key() counts an address: IPv6 by its first four groups, IPv4
 * whole, other text unchanged.
 */
#include "net/limit_key.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

TEST(LimitKey, CountsAnIpv6PrefixAsOneAddressAndIpv4AsItself) {
    struct Case {
        const char* address;
        const char* key;
    };
    // In fd00::ffff:1234:5678:9abc the :: stands for three zero groups, so the first four are
    // fd00:0:0:0 and the key is fd00::/64. An IPv4-mapped address gets its IPv4 key, and a %2 zone
    // is dropped.
    const Case cases[] = {
        {"192.168.1.20", "192.168.1.20"},
        {"127.0.0.2", "127.0.0.2"},
        {"::ffff:192.168.1.20", "192.168.1.20"},
        {"fd00::1", "fd00::/64"},
        {"fd00::ffff:1234:5678:9abc", "fd00::/64"},
        {"fd00:0:0:1::1", "fd00:0:0:1::/64"},
        {"fe80::1%2", "fe80::/64"},
        {"::1", "::/64"},
        {"", ""},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) EXPECT_EQ(limit_key(c.address), c.key) << c.address;
}

TEST(LimitKey, SeparatesNeighbouringPrefixesAndIpv4Addresses) {
    EXPECT_NE(limit_key("2001:db8:0:1::5"), limit_key("2001:db8:0:2::5"));
    EXPECT_EQ(limit_key("2001:db8:0:1:aaaa::5"), limit_key("2001:db8:0:1:bbbb::6"));
    EXPECT_NE(limit_key("10.0.0.1"), limit_key("10.0.0.2"));
}

}  // namespace
}  // namespace razorezi
