/*
 * Limits posts per address with token buckets that are refilled only when looked at, so no timer
 * runs. The buckets sit in a list ordered by last use, with a map from address to list position;
 * both change together under one mutex. take finds or makes the bucket through bucket_of, credits
 * the time passed, then spends a token or works out the wait.
 */
#include "board/post_rate.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace razorezi {

PostRate::PostRate(PostRateLimits limits, Clock clock) : limits_(limits), clock_(std::move(clock)) {}

// The caller holds mutex_. The reference stays good only while that lock is held, since a later
// call may evict the bucket.
PostRate::Bucket& PostRate::bucket_of(const std::string& address, TimePoint now) {
    if (const auto found = by_address_.find(address); found != by_address_.end()) {
        // splice relinks the node without copying it, so the iterators stored in by_address_ stay
        // valid.
        buckets_.splice(buckets_.begin(), buckets_, found->second);
        return buckets_.front();
    }
    // The floor of 1 keeps a limit of 0 from reaching back() on an empty list.
    if (by_address_.size() >= std::max<std::size_t>(limits_.max_addresses, 1)) {
        // The map entry goes first, because its key is read from the bucket that pop_back
        // destroys.
        by_address_.erase(buckets_.back().address);
        buckets_.pop_back();
    }
    buckets_.push_front(Bucket{address, limits_.burst, now});
    by_address_.emplace(address, buckets_.begin());
    return buckets_.front();
}

std::optional<std::chrono::seconds> PostRate::take(const std::string& address) {
    const TimePoint now = clock_();
    const std::lock_guard lock(mutex_);
    Bucket& bucket = bucket_of(address, now);
    const double elapsed = std::chrono::duration<double>(now - bucket.filled_at).count();
    // The clock is read before the lock, so another thread may already have stored a later time;
    // the negative difference then counts as zero instead of taking tokens away.
    bucket.tokens = std::min(limits_.burst, bucket.tokens + std::max(elapsed, 0.0) * limits_.per_second);
    bucket.filled_at = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return std::nullopt;
    }
    // Without a refill the division below would be by zero, so a fixed hour is given.
    if (limits_.per_second <= 0) return std::chrono::seconds(3600);
    // With 0.25 tokens left and 0.5 back per second, the wait is 0.75 / 0.5 = 1.5 seconds, told as
    // 2.
    const double wait = (1 - bucket.tokens) / limits_.per_second;
    return std::chrono::seconds(std::max<long long>(1, static_cast<long long>(std::ceil(wait))));
}

std::size_t PostRate::remembered_addresses() const {
    const std::lock_guard lock(mutex_);
    return by_address_.size();
}

PostRateLimits configured_post_rate() {
    PostRateLimits limits;
    const char* text = std::getenv("RAZOREZI_TEST_TEXT_BURST");
    if (text == nullptr) return limits;
    const std::string_view value(text);
    long long burst = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), burst);
    // The whole value must be a number: "50x" stops before the end and leaves the default burst,
    // as do overflow, zero and negatives.
    if (error == std::errc() && end == value.data() + value.size() && burst > 0) limits.burst = static_cast<double>(burst);
    return limits;
}

}  // namespace razorezi
