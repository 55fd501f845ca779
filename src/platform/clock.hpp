#pragma once

#include <ctime>

namespace razorezi::platform {

// The calendar time of `t` in the local time zone / in UTC; false when the
// system cannot tell it.
bool local_time(std::time_t t, std::tm& out);
bool utc_time(std::time_t t, std::tm& out);

}  // namespace razorezi::platform
