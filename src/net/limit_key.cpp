#include "net/limit_key.hpp"

#include <boost/asio/ip/address.hpp>

namespace razorezi {

namespace {

// The bytes of an IPv6 address that name its network: the first 64 bits.
constexpr std::size_t PREFIX_BYTES = 8;

}  // namespace

std::string limit_key(std::string_view address) {
    boost::system::error_code ec;
    auto parsed = boost::asio::ip::make_address(address, ec);
    if (ec) return std::string(address);
    if (parsed.is_v4()) return parsed.to_string();
    const auto v6 = parsed.to_v6();
    if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    for (std::size_t i = PREFIX_BYTES; i < bytes.size(); ++i) bytes[i] = 0;
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace razorezi
