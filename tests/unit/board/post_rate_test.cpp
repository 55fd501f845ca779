/*
 * Drives PostRate, which keeps a bucket of tokens per address, with a clock moved by hand. take
 * returns nothing when the post is allowed and otherwise the wait in whole seconds, so an empty
 * result means success.
 */
#include "board/post_rate.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct ManualClock {
    PostRate::TimePoint now = PostRate::TimePoint{} + std::chrono::hours(1000);
    PostRate::Clock source() {
        // The lambda keeps a pointer to this object, so the clock must outlive the PostRate and is
        // declared before it.
        return [this] { return now; };
    }
};

// Each allowed call spends a token, so counting also empties the bucket.
int posts_allowed_now(PostRate& rate, const std::string& address) {
    int allowed = 0;
    while (!rate.take(address) && allowed < 1000) ++allowed;
    return allowed;
}

TEST(PostRate, ABurstOfTenThenOnePerSecond) {
    ManualClock clock;
    PostRate rate({}, clock.source());
    EXPECT_EQ(posts_allowed_now(rate, "10.0.0.1"), 10);
    EXPECT_EQ(rate.take("10.0.0.1"), seconds(1));
    clock.now += milliseconds(999);
    EXPECT_EQ(rate.take("10.0.0.1"), seconds(1));  // rounded up, never 0
    // The refused calls cost nothing: a full second after the bucket ran dry, one token is there.
    clock.now += milliseconds(1);
    EXPECT_EQ(rate.take("10.0.0.1"), std::nullopt);
    clock.now += seconds(3);
    EXPECT_EQ(posts_allowed_now(rate, "10.0.0.1"), 3);
    clock.now += seconds(3600);
    EXPECT_EQ(posts_allowed_now(rate, "10.0.0.1"), 10);  // never more than the burst
}

TEST(PostRate, EachAddressHasItsOwnBucket) {
    ManualClock clock;
    PostRate rate({}, clock.source());
    EXPECT_EQ(posts_allowed_now(rate, "10.0.0.1"), 10);
    EXPECT_EQ(rate.take("10.0.0.2"), std::nullopt);
}

TEST(PostRate, TheWaitToldIsTheTimeUntilTheNextToken) {
    ManualClock clock;
    PostRate rate(PostRateLimits{.burst = 2, .per_second = 0.25}, clock.source());
    EXPECT_EQ(posts_allowed_now(rate, "a"), 2);
    // At 0.25 tokens per second, one token takes 4 seconds. After 2.5 of them, 1.5 remain and are
    // told as 2.
    EXPECT_EQ(rate.take("a"), seconds(4));
    clock.now += milliseconds(2500);
    EXPECT_EQ(rate.take("a"), seconds(2));
}

TEST(PostRate, RemembersABoundedNumberOfAddresses) {
    ManualClock clock;
    PostRate rate(PostRateLimits{.max_addresses = 3}, clock.source());
    for (const char* address : {"a", "b", "c", "d", "e"}) rate.take(address);
    EXPECT_EQ(rate.remembered_addresses(), 3u);
}

}  // namespace
}  // namespace razorezi
