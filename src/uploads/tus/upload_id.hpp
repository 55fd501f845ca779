#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace razorezi {

// Random bits in an upload id: whoever knows an id may write to that
// upload, so ids are drawn from the system's cryptographic source and are
// far too many to guess.
inline constexpr std::size_t UPLOAD_ID_BITS = 128;

// A fresh id: UPLOAD_ID_BITS random bits as lower-case hex digits; "" when
// the system's random source fails.
std::string random_upload_id();

// Whether `text` has the form of an upload id (it may still name nothing).
bool is_upload_id(std::string_view text);

}  // namespace razorezi
