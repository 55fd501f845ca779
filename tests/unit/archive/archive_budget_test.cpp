/*
 * Checks the accounting that limits how much disk space archives may take together. A request
 * names the size of its content and the space its file may need; it is answered with a
 * Reservation, which holds that space until it is dropped, or with an ArchiveRefusal. The refusal
 * is 413 when the request could never fit and 503 when it only has to wait. in_use() is read after
 * each step to show that space is neither lost nor given back twice.
 */
#include "archive/archive_budget.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "archive/zip_writer.hpp"

namespace razorezi {
namespace {

using Reservation = ArchiveBudget::Reservation;

// At most 100 bytes of content in one archive, and 250 bytes of space for all archives together.
constexpr ArchiveBudget::Limits SMALL{100, 250};

// Moves the reservation out of the result, so the caller alone decides how long the space is held.
// A refusal becomes nullopt.
std::optional<Reservation> granted(ArchiveBudget& budget, std::uint64_t input, std::uint64_t space) {
    auto result = budget.reserve(input, space);
    if (auto* reservation = std::get_if<Reservation>(&result)) return std::move(*reservation);
    return std::nullopt;
}

// If the budget grants the request after all, the test fails and the reservation ends with the
// local result, so no space stays taken.
ArchiveRefusal refused(ArchiveBudget& budget, std::uint64_t input, std::uint64_t space) {
    auto result = budget.reserve(input, space);
    if (auto* refusal = std::get_if<ArchiveRefusal>(&result)) return *refusal;
    ADD_FAILURE() << "reserved " << space << " bytes for " << input << " bytes of members";
    return {};
}

TEST(ArchiveBudget, RefusesForGoodWhatOneArchiveMayNeverHold) {
    ArchiveBudget budget(SMALL);
    struct Case {
        std::uint64_t input;
        std::uint64_t space;
    };
    // Over the per-archive bound, or a file that could not fit in an empty budget.
    for (const auto& [input, space] : {Case{101, 110}, Case{UINT64_MAX, UINT64_MAX}, Case{50, 251}, Case{0, 251}}) {
        // 101 breaks the content limit of 100, while 251 breaks the total of 250 even with no
        // content. The UINT64_MAX pair must not wrap round to something small.
        const ArchiveRefusal refusal = refused(budget, input, space);
        EXPECT_EQ(refusal.status, 413u) << input << " " << space;
        EXPECT_EQ(refusal.message, "Selection too large");
        EXPECT_EQ(refusal.retry_after, 0u);
        EXPECT_FALSE(refusal.detail.empty());
    }
    EXPECT_EQ(budget.in_use(), 0u);
    // At the bounds exactly, it fits.
    EXPECT_TRUE(granted(budget, 100, 250));
}

// 120 + 130 fills the 250 exactly, so even one more byte is refused, and the failed request leaves
// the count as it was.
TEST(ArchiveBudget, RefusesForNowWhatDoesNotFitBesideTheArchivesInProgress) {
    ArchiveBudget budget(SMALL);
    auto first = granted(budget, 100, 120);
    auto second = granted(budget, 100, 130);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(budget.in_use(), 250u);
    const ArchiveRefusal refusal = refused(budget, 1, 1);
    EXPECT_EQ(refusal.status, 503u);
    EXPECT_EQ(refusal.message, "Too many archives in progress, try again later");
    EXPECT_EQ(refusal.retry_after, ArchiveBudget::RETRY_AFTER_SECONDS);
    EXPECT_EQ(budget.in_use(), 250u);

    first.reset();
    EXPECT_EQ(budget.in_use(), 130u);
    // With 130 still held, 121 would make 251 and is refused, while 120 makes 250 and fits. That
    // grant is a temporary, so the count is back at 130 afterwards.
    EXPECT_FALSE(granted(budget, 100, 121));
    EXPECT_TRUE(granted(budget, 100, 120));
    EXPECT_EQ(budget.in_use(), 130u);
}

TEST(ArchiveBudget, TheProductionBudgetHoldsTwoArchivesOfTheLargestKind) {
    ArchiveBudget budget;
    const std::uint64_t largest = budget.limits().per_archive;
    const std::uint64_t space = zip_size_bound(largest, 1, 255);
    auto first = granted(budget, largest, space);
    auto second = granted(budget, largest, space);
    EXPECT_TRUE(first && second);
    EXPECT_EQ(refused(budget, std::uint64_t{1} << 30, zip_size_bound(std::uint64_t{1} << 30, 1, 10)).status, 503u);
    // The budget is full here, yet the answer is 413 and not 503: waiting would not help a
    // selection over the limit.
    EXPECT_EQ(refused(budget, largest + 1, 1).status, 413u);
}

TEST(ArchiveBudget, AReservationShrinksToWhatWasTakenAndIsGivenBackOnce) {
    ArchiveBudget budget(SMALL);
    auto reservation = granted(budget, 100, 200);
    ASSERT_TRUE(reservation);
    reservation->shrink_to(40);
    EXPECT_EQ(reservation->bytes(), 40u);
    EXPECT_EQ(budget.in_use(), 40u);
    reservation->shrink_to(90);  // never grows past what was granted
    EXPECT_EQ(budget.in_use(), 40u);

    Reservation moved = std::move(*reservation);
    // Destroying the moved-from reservation must give nothing back, as the 40 bytes now belong to
    // the new owner.
    reservation.reset();
    EXPECT_EQ(budget.in_use(), 40u);
    auto other = granted(budget, 10, 10);
    ASSERT_TRUE(other);
    moved = std::move(*other);  // gives back the 40 it held
    EXPECT_EQ(budget.in_use(), 10u);
}

TEST(ArchiveBudget, AReservationMayOutliveItsBudget) {
    auto budget = std::make_unique<ArchiveBudget>(SMALL);
    auto reservation = granted(*budget, 10, 10);
    ASSERT_TRUE(reservation);
    budget.reset();
    reservation->shrink_to(5);
    EXPECT_EQ(reservation->bytes(), 5u);
}  // released here, into the ledger the reservation still shares

TEST(ArchiveBudget, ThreadsNeverHoldMoreThanTheBudgetTogether) {
    constexpr std::uint64_t ARCHIVE = 10;
    // The limit is 35, so three archives of 10 fit and a fourth would need 40. The spare 5 can
    // never be granted here.
    ArchiveBudget budget({ARCHIVE, 3 * ARCHIVE + 5});
    std::atomic<std::uint64_t> held{0};
    std::atomic<std::uint64_t> most{0};
    std::atomic<unsigned> refusals{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                auto reservation = granted(budget, ARCHIVE, ARCHIVE);
                if (!reservation) {
                    ++refusals;
                    continue;
                }
                // Counted after the grant and taken off before the reservation ends, so this sum
                // never exceeds what the budget itself has handed out.
                const std::uint64_t now = held += ARCHIVE;
                std::uint64_t seen = most.load();
                // Raises the maximum without a lock. A failed exchange reloads seen, so the loop
                // ends once another thread has stored a value at least as high.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // Lets other threads run while the space is held, which makes overlapping
                // reservations more likely.
                std::this_thread::yield();
                held -= ARCHIVE;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LE(most.load(), 3 * ARCHIVE);
    EXPECT_EQ(budget.in_use(), 0u);
    // Guards against a budget that passes the limit check by refusing every request.
    EXPECT_LT(refusals.load(), 8u * 2000u);
}

}  // namespace
}  // namespace razorezi
