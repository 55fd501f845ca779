/*
 * Checks three ways of sharing a limited resource among clients: FairWorkers shares threads,
 * ByteBudget bytes and ClientLedger descriptors. Each is given a total, a share per client or
 * both, and must refuse or delay the client that goes past its part while others still get theirs.
 * The thread tests hold jobs on a condition variable, so the order of events does not depend on
 * timing. Claims and holds give back what they took when they end, so the tests keep them alive
 * for as long as they should count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/byte_budget.hpp"
#include "net/client_ledger.hpp"
#include "net/fair_workers.hpp"

namespace razorezi {
namespace {

// One client's pile of jobs does not make another client's job wait for
// all of it: with one thread, the jobs run in turns across the clients.
TEST(FairWorkers, TakesTheClientsJobsInTurns) {
    FairWorkers workers(1, 16);
    std::mutex mutex;
    std::condition_variable changed;
    bool gate_open = false;
    std::vector<std::string> ran;
    // Holds the only thread until every job below is queued.
    workers.post("gate", [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return gate_open; });
    });
    const auto job = [&](std::string name) {
        // The name is copied because job() has returned by the time a worker runs the lambda; the
        // rest refers to locals of the test.
        return [&, name] {
            const std::lock_guard lock(mutex);
            ran.push_back(name);
            changed.notify_all();
        };
    };
    // Each turn takes one job per client: pile0, other, third, then pile1. After that only the
    // pile has jobs left, so pile2 and pile3 follow directly.
    for (int i = 0; i < 4; ++i) workers.post("pile", job("pile" + std::to_string(i)));
    workers.post("other", job("other"));
    workers.post("third", job("third"));
    {
        const std::lock_guard lock(mutex);
        gate_open = true;
    }
    changed.notify_all();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return ran.size() == 6; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"pile0", "other", "third", "pile1", "pile2", "pile3"}));
}

// However many jobs one client has running or waiting, it holds at most
// half the threads: another client's job starts while all of them block.
TEST(FairWorkers, OneClientNeverHoldsEveryThread) {
    FairWorkers workers(4, 16);
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int pile_running = 0;
    bool other_ran = false;
    for (int i = 0; i < 4; ++i) {
        workers.post("pile", [&] {
            std::unique_lock lock(mutex);
            ++pile_running;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    workers.post("other", [&] {
        const std::lock_guard lock(mutex);
        other_ran = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    // Half of four threads is two, so two pile jobs block, two wait, and other runs on a free
    // thread. The jobs change these values under the mutex, which the test holds again when the
    // wait returns.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return other_ran && pile_running == 2; }));
    EXPECT_EQ(pile_running, 2);
    release = true;
    changed.notify_all();
    // Waiting gives up the mutex, which lets the blocked jobs see release. The count never goes
    // down, so 4 means that the two waiting jobs have started too.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return pile_running == 4; }));
}

TEST(FairWorkers, RefusesAFullLineAndDropsWhatWaitsWhenStopped) {
    FairWorkers workers(1, 2);
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    std::atomic<bool> second_ran{false};
    workers.post("a", [&] {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        // The first job must have left the line before more are posted, or it would take one of
        // the two places and a later post would be refused.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    EXPECT_TRUE(workers.post("a", [&] { second_ran = true; }));
    EXPECT_TRUE(workers.post("a", [&] { second_ran = true; }));
    EXPECT_FALSE(workers.post("a", [&] { second_ran = true; }));  // its line holds two
    EXPECT_TRUE(workers.post("b", [&] { second_ran = true; }));
    // Two jobs of a and one of b; the running job is not counted.
    EXPECT_EQ(workers.waiting(), 3u);
    // stop() gets its own thread so that the test can watch the lines empty while the first job
    // still blocks. If that job were released sooner, the worker could take a waiting job and set
    // second_ran.
    std::thread stopper([&] { workers.stop(); });
    while (workers.waiting() != 0) std::this_thread::yield();  // stop() has emptied the lines
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    stopper.join();
    EXPECT_FALSE(second_ran);
    EXPECT_FALSE(workers.post("a", [&] { second_ran = true; }));
    EXPECT_EQ(workers.waiting(), 0u);
    EXPECT_FALSE(second_ran);
}

TEST(ByteBudget, BoundsTheWholeAndEachClientsShare) {
    ByteBudget budget(100, 40);
    ByteBudget::Claim a(budget, "10.0.0.2");
    EXPECT_TRUE(a.grow(30));
    // A refused grow() takes nothing: 30 + 11 would be 41, yet the 10 asked for next still fits
    // and makes exactly 40.
    EXPECT_FALSE(a.grow(11));  // past the client's 40
    EXPECT_TRUE(a.grow(10));
    ByteBudget::Claim b(budget, "10.0.0.3");
    EXPECT_TRUE(b.grow(40));
    {
        ByteBudget::Claim c(budget, "10.0.0.4");
        EXPECT_FALSE(c.grow(21));  // past the whole 100
        EXPECT_TRUE(c.grow(20));
        EXPECT_EQ(budget.in_use(), 100u);
    }
    EXPECT_EQ(budget.in_use(), 80u);  // given back with the claim
    // Only 80 of the 100 are in use here, so it is the client's 40, still held by claim a, that
    // refuses even one byte.
    ByteBudget::Claim d(budget, "10.0.0.2");
    EXPECT_FALSE(d.grow(1));  // the address holds its share through another claim
}

TEST(ClientLedger, OneAddressHoldsAtMostItsShare) {
    ClientLedger ledger(per_client_descriptors(8));
    EXPECT_EQ(ledger.per_client(), 4u);
    // An HTTP connection counts as two descriptors and a live link as one, so two connections fill
    // the share of four and one more link would make five.
    auto first = ledger.take("10.0.0.2", HTTP_CONNECTION_DESCRIPTORS);
    auto second = ledger.take("10.0.0.2", HTTP_CONNECTION_DESCRIPTORS);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(ledger.take("10.0.0.2", LIVE_LINK_DESCRIPTORS));
    EXPECT_TRUE(ledger.take("10.0.0.3", HTTP_CONNECTION_DESCRIPTORS));  // another address has room
    first.reset();
    EXPECT_EQ(ledger.held_by("10.0.0.2"), 2u);
    EXPECT_TRUE(ledger.take("10.0.0.2", LIVE_LINK_DESCRIPTORS));
}

TEST(ClientLedger, CountsAnIpv6PrefixAsOneAddress) {
    ClientLedger ledger(per_client_descriptors(8));
    auto first = ledger.take("fd00::1", HTTP_CONNECTION_DESCRIPTORS);
    auto second = ledger.take("fd00::2", HTTP_CONNECTION_DESCRIPTORS);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(ledger.take("fd00::3:4:5:6", LIVE_LINK_DESCRIPTORS));  // the same /64
    // Lookups go by prefix as well: this address never took anything, but shares the /64 of the
    // two that did.
    EXPECT_EQ(ledger.held_by("fd00::9"), 4u);
    auto next = ledger.take("fd00:0:0:1::1", LIVE_LINK_DESCRIPTORS);  // the next /64
    EXPECT_TRUE(next);
    first.reset();
    second.reset();
    EXPECT_EQ(ledger.held(), 1u);
}

TEST(ClientLedger, KeepsAReserveForAddressesThatHoldNothingYet) {
    const std::size_t usable = 64;  // 56 for holders, a reserve of 8
    ClientLedger ledger(per_client_descriptors(usable), usable);
    auto first = ledger.take("10.0.0.1", per_client_descriptors(usable));
    auto second = ledger.take("10.0.0.2", LIVE_LINK_DESCRIPTORS);
    ASSERT_TRUE(first && second);
    // A hold counts only while it lives, so the vector keeps each one taken in the loop.
    std::vector<ClientLedger::Hold> holds;
    while (auto hold = ledger.take("10.0.0.2", LIVE_LINK_DESCRIPTORS)) holds.push_back(std::move(*hold));
    EXPECT_EQ(ledger.held(), descriptors_for_holders(usable));  // two holders stop short of the reserve
    // Newcomers get their first connections from the reserve, never past the table.
    std::vector<ClientLedger::Hold> newcomers;
    for (const char* address : {"10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}) {
        auto hold = ledger.take(address, HTTP_CONNECTION_DESCRIPTORS);
        ASSERT_TRUE(hold) << address;
        // The newcomer's first hold has made it a holder, and the total is already past the 56
        // open to holders. Four newcomers with two descriptors each use up the reserve: 56 + 8 =
        // 64.
        EXPECT_FALSE(ledger.take(address, LIVE_LINK_DESCRIPTORS)) << address << " holds some now";
        newcomers.push_back(std::move(*hold));
    }
    EXPECT_EQ(ledger.held(), usable);
    EXPECT_FALSE(ledger.take("10.0.0.7", LIVE_LINK_DESCRIPTORS));  // the table is full
    // Dropping the newcomers brings the total from 64 to 56, and dropping one link brings it to
    // 55. That leaves one place for a holder, which again must keep for the last take() to be
    // refused.
    newcomers.clear();
    holds.pop_back();
    auto again = ledger.take("10.0.0.2", LIVE_LINK_DESCRIPTORS);
    EXPECT_TRUE(again);
    EXPECT_FALSE(ledger.take("10.0.0.2", LIVE_LINK_DESCRIPTORS));
}

TEST(ByteBudget, CountsAnIpv6PrefixAsOneAddress) {
    // Claims a and b draw on one share: 30 + 11 would pass 40, 30 + 10 fills it. Claim c is in the
    // next /64 and has 40 of its own, within the whole 100.
    ByteBudget budget(100, 40);
    ByteBudget::Claim a(budget, "fd00::1");
    ByteBudget::Claim b(budget, "fd00::2");
    EXPECT_TRUE(a.grow(30));
    EXPECT_FALSE(b.grow(11));
    EXPECT_TRUE(b.grow(10));
    ByteBudget::Claim c(budget, "fd00:0:0:1::2");
    EXPECT_TRUE(c.grow(40));
}

}  // namespace
}  // namespace razorezi
