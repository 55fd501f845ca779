/*
 * Breaks a time into local or UTC calendar fields, returning false when it cannot.
 */
#include "platform/clock.hpp"

namespace razorezi::platform {

bool local_time(std::time_t t, std::tm& out) { return ::localtime_r(&t, &out) != nullptr; }
bool utc_time(std::time_t t, std::tm& out) { return ::gmtime_r(&t, &out) != nullptr; }

}  // namespace razorezi::platform
