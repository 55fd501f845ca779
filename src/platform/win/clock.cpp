/*
 * Fills the caller's tm through the runtime's checked conversions, whose zero result becomes true.
 */
#include "platform/clock.hpp"

namespace razorezi::platform {

bool local_time(std::time_t t, std::tm& out) { return ::localtime_s(&out, &t) == 0; }
bool utc_time(std::time_t t, std::tm& out) { return ::gmtime_s(&out, &t) == 0; }

}  // namespace razorezi::platform
