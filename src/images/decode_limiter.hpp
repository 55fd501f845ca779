#pragma once

#include <condition_variable>
#include <mutex>

namespace razorezi {

// A counting semaphore for image decodes: at most `slots` run at once, so
// that simultaneous requests cannot multiply the per-decode memory budget.
class DecodeLimiter {
public:
    explicit DecodeLimiter(int slots);
    DecodeLimiter(const DecodeLimiter&) = delete;
    DecodeLimiter& operator=(const DecodeLimiter&) = delete;

    // Holds one slot until destroyed.
    class Slot {
    public:
        explicit Slot(DecodeLimiter& limiter) : limiter_(&limiter) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot(Slot&& other) noexcept : limiter_(other.limiter_) { other.limiter_ = nullptr; }
        Slot& operator=(Slot&&) = delete;
        ~Slot() {
            if (limiter_) limiter_->release();
        }

    private:
        DecodeLimiter* limiter_;
    };

    // Waits for a free slot.
    [[nodiscard]] Slot acquire();

private:
    void release();

    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
};

}  // namespace razorezi
