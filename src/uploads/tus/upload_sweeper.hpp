#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>

#include "uploads/tus/tus_uploads.hpp"

namespace razorezi {

// The one place that removes expired uploads with their bytes (requests
// merely see them as gone). A quarter of the shorter expiry (that of
// uploads which never received a byte, or the whole one), so that an
// upload's bytes outlive its expiry by at most a quarter of it, within
// these bounds: at least a second apart, at most ten minutes.
std::chrono::steady_clock::duration sweep_interval(const UploadLimits& limits);

// Runs on the caller's executor until the uploads are closed (or the loop
// ends): every interval, drops what has expired.
boost::asio::awaitable<void> sweep_expired_uploads(std::shared_ptr<TusUploads> uploads);

}  // namespace razorezi
