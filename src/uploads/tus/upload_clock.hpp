#pragma once

#include <chrono>
#include <functional>

namespace razorezi {

// Resumable uploads measure their expiry on the wall clock, since the time
// they expire is told to clients as a date. Whoever owns the uploads hands
// the time in, so tests move it without sleeping.
using UploadClock = std::chrono::system_clock;
using UploadTime = UploadClock::time_point;
using UploadTimeSource = std::function<UploadTime()>;

}  // namespace razorezi
