/*
 * Drops expired uploads from a timer loop. The pause between rounds is worked out once from the
 * limits, when the coroutine starts, and the loop's own shared pointer keeps the uploads alive for
 * as long as it runs.
 */
#include "uploads/tus/upload_sweeper.hpp"

#include <algorithm>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace razorezi {

namespace asio = boost::asio;

namespace {

constexpr std::chrono::steady_clock::duration SHORTEST_SWEEP = std::chrono::seconds(1);
constexpr std::chrono::steady_clock::duration LONGEST_SWEEP = std::chrono::minutes(10);

}  // namespace

std::chrono::steady_clock::duration sweep_interval(const UploadLimits& limits) {
    const auto shortest = std::min(limits.expiry, limits.never_fed_expiry);
    const auto quarter = std::chrono::duration_cast<std::chrono::steady_clock::duration>(shortest / 4);
    // A shorter expiry of 20 minutes gives a round every 5 minutes; one of 24 hours gives 6 hours,
    // cut to ten minutes.
    return std::clamp(quarter, SHORTEST_SWEEP, LONGEST_SWEEP);
}

asio::awaitable<void> sweep_expired_uploads(std::shared_ptr<TusUploads> uploads) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    const auto every = sweep_interval(uploads->registry().limits());
    while (!uploads->closed()) {
        timer.expires_after(every);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        // The uploads can be closed during the wait, so this is asked again before expire() is
        // called.
        if (ec || uploads->closed()) co_return;
        uploads->expire();
    }
}

}  // namespace razorezi
