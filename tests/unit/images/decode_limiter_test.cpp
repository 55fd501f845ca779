#include "images/decode_limiter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace razorezi {
namespace {

// Eight threads each hold a slot for a moment; no more than two ever hold one at once.
TEST(DecodeLimiter, NeverLetsMoreThanItsSlotsRunAtOnce) {
    DecodeLimiter limiter(2);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                const DecodeLimiter::Slot slot = limiter.acquire();
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --running;
            }
            ++done;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(done.load(), 8);  // every waiter got its turn
    EXPECT_LE(most.load(), 2);
    EXPECT_GE(most.load(), 1);
}

// A slot given back wakes a waiter: with one slot, a second thread gets it
// only after the first one's slot is released.
TEST(DecodeLimiter, ReleasingASlotLetsTheNextWaiterIn) {
    DecodeLimiter limiter(1);
    std::atomic<bool> entered{false};
    std::thread waiter;
    {
        const DecodeLimiter::Slot held = limiter.acquire();
        waiter = std::thread([&] {
            const DecodeLimiter::Slot slot = limiter.acquire();
            entered = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(entered.load());  // still waiting while the slot is held
    }
    waiter.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace
}  // namespace razorezi
