#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <memory>

#include "uploads/tus/tus_uploads.hpp"

namespace razorezi {

// Uploads are checked for expiry on every request that concerns them; this
// sweep also drops those nobody asks about any more. Quarter the expiry,
// so that an upload outlives its expiry by at most a quarter of it, within
// these bounds: at least a second apart, at most ten minutes.
std::chrono::steady_clock::duration sweep_interval(const UploadLimits& limits);

// Runs on the caller's executor until the uploads are closed (or the loop
// ends): every interval, drops what has expired.
boost::asio::awaitable<void> sweep_expired_uploads(std::shared_ptr<TusUploads> uploads);

}  // namespace razorezi
