/*
 * Decides whether an address given as text lies in a fixed set of local networks, and offers the
 * same networks as constraint strings for OpenSSL. The text is parsed, then compared by prefix
 * with the IPv4 or the IPv6 table until one range matches. The tables and the strings are separate
 * data, so a range changed in one has to be changed in the other.
 */
#include "secure/local_ranges.hpp"

#include <array>
#include <boost/asio/ip/address.hpp>
#include <cstdint>
#include <string>

namespace razorezi::secure {

namespace {

struct V4Range {
    std::uint32_t base;
    unsigned bits;
};
struct V6Range {
    std::array<unsigned char, 16> base;
    unsigned bits;
};

constexpr std::array<V4Range, 6> V4_RANGES = {{
    {0x0A000000u, 8}, {0xAC100000u, 12}, {0xC0A80000u, 16}, {0x64400000u, 10}, {0xA9FE0000u, 16}, {0x7F000000u, 8},
}};
constexpr std::array<V6Range, 3> V6_RANGES = {{
    {{0xfc}, 7},
    {{0xfe, 0x80}, 10},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128},
}};

bool within(std::uint32_t address, const V4Range& range) {
    const std::uint32_t mask = range.bits == 0 ? 0 : ~std::uint32_t{0} << (32 - range.bits);
    return (address & mask) == (range.base & mask);
}

bool within(const std::array<unsigned char, 16>& address, const V6Range& range) {
    for (unsigned bit = 0; bit < range.bits; ++bit) {
        const unsigned byte = bit / 8;
        // Bits are taken from the highest down. A 7-bit prefix never looks at the first byte's
        // last bit, so fd00:: matches the fc00:: base.
        const unsigned mask = 0x80u >> (bit % 8);
        if ((address[byte] & mask) != (range.base[byte] & mask)) return false;
    }
    return true;
}

constexpr std::array<std::string_view, 9> LOCAL_RANGE_CONSTRAINTS = {
    "IP:10.0.0.0/255.0.0.0",
    "IP:172.16.0.0/255.240.0.0",
    "IP:192.168.0.0/255.255.0.0",
    "IP:100.64.0.0/255.192.0.0",
    "IP:169.254.0.0/255.255.0.0",
    "IP:127.0.0.0/255.0.0.0",
    "IP:fc00:0:0:0:0:0:0:0/fe00:0:0:0:0:0:0:0",
    "IP:fe80:0:0:0:0:0:0:0/ffc0:0:0:0:0:0:0:0",
    "IP:0:0:0:0:0:0:0:1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
};

}  // namespace

std::span<const std::string_view> local_range_constraints() { return LOCAL_RANGE_CONSTRAINTS; }

bool is_local_address(std::string_view text) {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return false;
    if (address.is_v4()) {
        const std::uint32_t value = address.to_v4().to_uint();
        for (const auto& range : V4_RANGES) {
            if (within(value, range)) return true;
        }
        return false;
    }
    const auto v6 = address.to_v6();
    const auto bytes = v6.to_bytes();
    for (const auto& range : V6_RANGES) {
        if (within(bytes, range)) return true;
    }
    return false;
}

}  // namespace razorezi::secure
