#pragma once

#include <string>
#include <string_view>

namespace razorezi {

// The key a client address is counted under by every per-address limit
// (descriptors, memory, open uploads). An IPv4 address is itself; an IPv6
// address stands for its /64, since one device there picks as many
// addresses from its prefix as it likes (privacy extensions hand out new
// ones freely), while a LAN's devices differ in their prefix only across
// networks; an IPv4 address written as IPv6 ("::ffff:a.b.c.d") is the
// IPv4 address. Text that is no address is its own key.
std::string limit_key(std::string_view address);

}  // namespace razorezi
