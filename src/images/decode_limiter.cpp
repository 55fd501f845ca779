/*
 * Counts free slots under a mutex; acquire blocks at zero, and the returned Slot gives its slot
 * back through release.
 */
#include "images/decode_limiter.hpp"

#include <algorithm>

namespace razorezi {

// At least one slot, or acquire would wait forever.
DecodeLimiter::DecodeLimiter(int slots) : free_(std::max(1, slots)) {}

DecodeLimiter::Slot DecodeLimiter::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return free_ > 0; });
    --free_;
    return Slot(*this);
}

void DecodeLimiter::release() {
    {
        const std::lock_guard lock(mutex_);
        ++free_;
    }
    freed_.notify_one();
}

}  // namespace razorezi
