#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace razorezi {

// How fast one address may post to the text board.
struct PostRateLimits {
    // Posts an address may make at once after a quiet spell...
    double burst = 10;
    // ...and on average after that.
    double per_second = 1;
    // Addresses remembered at once; beyond this the longest quiet one is
    // forgotten (it had its whole burst back long ago, or soon will).
    std::size_t max_addresses = 4096;
};

// A token bucket per client address: each post takes a token, tokens come
// back at `per_second` up to `burst`. Small, bounded, in memory only; safe
// to share between threads.
class PostRate {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    explicit PostRate(PostRateLimits limits = {}, Clock clock = [] { return std::chrono::steady_clock::now(); });
    PostRate(const PostRate&) = delete;
    PostRate& operator=(const PostRate&) = delete;

    // Takes a token for a post from `address`: nullopt when it may post now,
    // else the whole seconds until it may, rounded up (at least 1).
    std::optional<std::chrono::seconds> take(const std::string& address);

    std::size_t remembered_addresses() const;

private:
    struct Bucket {
        std::string address;
        double tokens = 0;
        TimePoint filled_at;
    };
    using Buckets = std::list<Bucket>;  // most recently used first

    Bucket& bucket_of(const std::string& address, TimePoint now);

    const PostRateLimits limits_;
    const Clock clock_;
    mutable std::mutex mutex_;
    Buckets buckets_;
    std::unordered_map<std::string, Buckets::iterator> by_address_;
};

// The program's limits; RAZOREZI_TEST_TEXT_BURST (a whole number above 0)
// raises the burst, for tests that post thousands of texts from one address.
PostRateLimits configured_post_rate();

}  // namespace razorezi
