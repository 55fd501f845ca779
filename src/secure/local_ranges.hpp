#pragma once

#include <span>
#include <string_view>

namespace razorezi::secure {

// The address ranges the computer's certificate authority may vouch for,
// as OpenSSL's name-constraint values ("IP:10.0.0.0/255.0.0.0", ...):
// private IPv4 (10/8, 172.16/12, 192.168/16), shared address space
// (100.64/10), link-local (169.254/16, fe80::/10), unique local IPv6
// (fc00::/7) and loopback (127/8, ::1).
std::span<const std::string_view> local_range_constraints();

// Whether `address` (IPv4 or IPv6 text, no brackets) lies in one of those
// ranges: only such an address can be in the server's certificate.
bool is_local_address(std::string_view address);

}  // namespace razorezi::secure
