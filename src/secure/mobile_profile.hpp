#pragma once

#include <string>

namespace razorezi::secure {

// An iOS and iPadOS configuration profile (a property list) that installs
// the certificate `der` as a root authority (payload type
// com.apple.security.root). Its identifiers follow from `fingerprint`, so
// the same authority always gives the same profile.
std::string mobile_profile(const std::string& der, const std::string& fingerprint);

}  // namespace razorezi::secure
