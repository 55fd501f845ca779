/*
 * Drives the PIN throttle with a hand-moved clock and a fake comparison, so waits of minutes or
 * days are tested at once. Two limits are at work: a growing wait for each address, and a budget
 * of wrong PINs shared by the whole server. Each test keeps one limit out of the way to see the
 * other, by spreading attempts over addresses or by letting enough time pass. The final figures
 * simulate trying every four-digit PIN against both.
 */
#include "access/pin_throttle.hpp"

#include <gtest/gtest.h>

#include <string>

namespace razorezi {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Kind = PinVerdict::Kind;

// A clock that moves only when told to.
struct ManualClock {
    PinThrottle::TimePoint now = PinThrottle::TimePoint{} + hours(1000);
    // The function returned points back at this object, so the clock must outlive the throttle and
    // stay where it is.
    PinThrottle::Clock source() {
        return [this] { return now; };
    }
};

// Counts how often the PIN was actually compared.
struct PinSpy {
    bool right = false;
    int compared = 0;
    // The count rises only when the throttle calls the function, which is how a test tells a
    // refused attempt from a compared one.
    std::function<bool()> test() {
        return [this] {
            ++compared;
            return right;
        };
    }
};

class PinThrottleTest : public ::testing::Test {
protected:
    // Says which PIN is offered, not what comes back: during a wait both helpers return a
    // throttled verdict.
    PinVerdict wrong(const std::string& address = "10.0.0.7") {
        spy.right = false;
        return throttle.test(address, spy.test());
    }
    PinVerdict right(const std::string& address = "10.0.0.7") {
        spy.right = true;
        return throttle.test(address, spy.test());
    }

    // The clock comes before the throttle, which is built from it and is destroyed first.
    ManualClock clock;
    PinSpy spy;
    PinThrottle throttle{PinLimits{}, clock.source()};
};

TEST_F(PinThrottleTest, SomeoneWhoMistypesTwiceIsNeverKeptWaiting) {
    EXPECT_EQ(wrong().kind, Kind::wrong);
    EXPECT_EQ(wrong().kind, Kind::wrong);
    EXPECT_EQ(right().kind, Kind::right);
    EXPECT_EQ(spy.compared, 3);
}

TEST_F(PinThrottleTest, TheWaitStartsAtTheThirdWrongPinAndDoublesUpToFiveMinutes) {
    // The wait after each wrong PIN in a row; a zero means the next one is tested at once.
    const int waits[] = {0, 0, 5, 10, 20, 40, 80, 160, 300, 300, 300, 300};
    // Counts tested wrong PINs. From the third on, the wait is 5 s doubled each time: the eighth
    // gives 160 s, and the ninth would give 320 s but is capped at 300. The waits also refill the
    // server's budget, so twelve wrong PINs do not exhaust it.
    int given = 0;
    for (const int wait : waits) {
        ++given;
        ASSERT_EQ(wrong().kind, Kind::wrong) << "wrong PIN " << given << " was not tested";
        if (wait == 0) continue;
        const PinVerdict next = wrong();
        EXPECT_EQ(next.kind, Kind::throttled) << "after wrong PIN " << given;
        EXPECT_EQ(next.retry_after, seconds(wait)) << "after wrong PIN " << given;
        // One millisecond early even the right PIN is refused; at the exact end the next one is
        // tested. The refused attempts in between do not lengthen the wait.
        clock.now += seconds(wait) - milliseconds(1);
        EXPECT_EQ(right().kind, Kind::throttled) << "just before the wait ends, after wrong PIN " << given;
        clock.now += milliseconds(1);
    }
    EXPECT_EQ(right().kind, Kind::right);
}

TEST_F(PinThrottleTest, DuringTheWaitNoPinIsComparedAndTheSecondsLeftAreRoundedUp) {
    for (int i = 0; i < 3; ++i) wrong();
    const int compared = spy.compared;
    const struct {
        milliseconds elapsed;
        seconds left;
    } cases[] = {{milliseconds(0), seconds(5)},    {milliseconds(1), seconds(5)}, {milliseconds(999), seconds(5)},
                 {milliseconds(1000), seconds(4)}, {milliseconds(2500), seconds(3)}, {milliseconds(4999), seconds(1)}};
    // Each case is set from this fixed start, not added to the one before. After 2500 ms, 2500 ms
    // are left and reported as 3 s, so a client that waits as told is not early.
    const auto start = clock.now;
    for (const auto& c : cases) {
        clock.now = start + c.elapsed;
        const PinVerdict right_pin = right();
        EXPECT_EQ(right_pin.kind, Kind::throttled) << c.elapsed.count() << " ms";
        EXPECT_EQ(right_pin.retry_after, c.left) << c.elapsed.count() << " ms";
        EXPECT_EQ(wrong().retry_after, c.left) << c.elapsed.count() << " ms";
    }
    EXPECT_EQ(spy.compared, compared);
    clock.now = start + seconds(5);
    EXPECT_EQ(right().kind, Kind::right);
}

TEST_F(PinThrottleTest, TheRightPinAfterTheWaitStartsTheAddressAfresh) {
    // 300 s is more than any wait reached here, so all five are tested, yet far less than the hour
    // after which an address is forgotten. The fresh start below is therefore due to the right
    // PIN.
    for (int i = 0; i < 5; ++i) {
        wrong();
        clock.now += seconds(300);
    }
    EXPECT_EQ(right().kind, Kind::right);
    EXPECT_EQ(wrong().kind, Kind::wrong);
    EXPECT_EQ(wrong().kind, Kind::wrong);
    EXPECT_EQ(wrong().kind, Kind::wrong);
    EXPECT_EQ(wrong().retry_after, seconds(5));
}

TEST_F(PinThrottleTest, OneAddressWaitingDoesNotHoldUpAnother) {
    for (int i = 0; i < 3; ++i) wrong("10.0.0.7");
    EXPECT_EQ(right("10.0.0.7").kind, Kind::throttled);
    EXPECT_EQ(wrong("10.0.0.8").kind, Kind::wrong);
    EXPECT_EQ(right("10.0.0.8").kind, Kind::right);
}

TEST_F(PinThrottleTest, AnAddressQuietForAnHourStartsAfresh) {
    wrong();
    wrong();
    // One second short of an hour: the two earlier wrong PINs still count, so this one is the
    // third and starts a wait.
    clock.now += seconds(3599);
    wrong();
    EXPECT_EQ(wrong().kind, Kind::throttled);

    clock.now += hours(1);
    wrong();
    wrong();
    EXPECT_EQ(wrong().kind, Kind::wrong);
    EXPECT_EQ(right().kind, Kind::throttled);
}

TEST_F(PinThrottleTest, TheWholeServerTakesTenWrongPinsThenOneEveryThirtySeconds) {
    // One wrong PIN per address keeps each of them below its own limit, so only the shared budget
    // can refuse the next.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(wrong("10.0.1." + std::to_string(i)).kind, Kind::wrong) << i;
    const int compared = spy.compared;
    // Once the budget is spent, even the right PIN from a new address is refused without being
    // compared.
    const PinVerdict fresh = right("10.0.2.1");
    EXPECT_EQ(fresh.kind, Kind::throttled);
    EXPECT_EQ(fresh.retry_after, seconds(30));
    EXPECT_EQ(spy.compared, compared);

    clock.now += seconds(29);
    EXPECT_EQ(wrong("10.0.2.2").retry_after, seconds(1));
    clock.now += seconds(1);
    // Thirty seconds earn back a single attempt, and this wrong PIN uses it up at once, so the
    // next address waits the full 30 s again.
    EXPECT_EQ(wrong("10.0.2.2").kind, Kind::wrong);
    EXPECT_EQ(wrong("10.0.2.3").retry_after, seconds(30));
    clock.now += seconds(30);
    EXPECT_EQ(right("10.0.2.1").kind, Kind::right);
}

TEST_F(PinThrottleTest, RightPinsDoNotUseTheServersBudget) {
    for (int i = 0; i < 50; ++i) EXPECT_EQ(right("10.0.1." + std::to_string(i)).kind, Kind::right);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(wrong("10.0.1." + std::to_string(i)).kind, Kind::wrong) << i;
    EXPECT_EQ(wrong("10.0.1.99").kind, Kind::throttled);
}

TEST_F(PinThrottleTest, TheServersBudgetGrowsBackToTenAndNoMore) {
    for (int i = 0; i < 10; ++i) wrong("10.0.1." + std::to_string(i));
    // Two hours would earn 240 attempts at one per 30 s; the eleventh wrong PIN below is refused
    // because no more than ten are kept.
    clock.now += hours(2);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(wrong("10.0.3." + std::to_string(i)).kind, Kind::wrong) << i;
    EXPECT_EQ(wrong("10.0.3.99").kind, Kind::throttled);
}

TEST(PinThrottleTable, HoldsAtMostItsLimitOfAddressesForgettingTheLongestQuiet) {
    ManualClock clock;
    PinLimits limits;
    limits.max_addresses = 4;
    // Raised so that the server's budget does not refuse attempts before the table's limit shows.
    limits.server_burst = 1000;
    PinThrottle throttle(limits, clock.source());
    const auto wrong = [&](const std::string& address) { return throttle.test(address, [] { return false; }); };

    wrong("oldest");
    wrong("oldest");
    // With "oldest" in the table, the fourth new address is one too many, and the one quiet for
    // longest makes way.
    for (int i = 0; i < 4; ++i) {
        clock.now += seconds(1);
        wrong("other-" + std::to_string(i));
    }
    EXPECT_EQ(throttle.remembered_addresses(), 4u);
    // This verdict would be the same had the address been remembered, as a third wrong PIN is
    // still tested. Only the next line tells: a fourth would be throttled.
    EXPECT_EQ(wrong("oldest").kind, Kind::wrong);
    EXPECT_EQ(wrong("oldest").kind, Kind::wrong) << "a forgotten address starts afresh";
    for (int i = 0; i < 5000; ++i) wrong("many-" + std::to_string(i));
    EXPECT_EQ(throttle.remembered_addresses(), 4u);
}

TEST_F(PinThrottleTest, TheConsoleIsToldOnceWhenAnAddressStartsWaiting) {
    EXPECT_TRUE(wrong().notices.empty());
    EXPECT_TRUE(wrong().notices.empty());
    const PinVerdict third = wrong();
    ASSERT_EQ(third.notices.size(), 1u);
    EXPECT_EQ(third.notices[0],
              "  \U0001F512 3 wrong PINs in a row from 10.0.0.7: its next PIN waits 5 s, longer after each further "
              "wrong one");
    EXPECT_TRUE(wrong().notices.empty()) << "refused while waiting";
    clock.now += seconds(5);
    // The wait doubles to 10 s, but the address has already been announced, so nothing more is
    // said.
    EXPECT_TRUE(wrong().notices.empty()) << "the fourth wrong PIN";
}

TEST_F(PinThrottleTest, TheConsoleIsToldOnceWhenTheServersBudgetRunsOut) {
    int told = 0;
    const auto wrong_counted = [&](const std::string& address) {
        const PinVerdict verdict = wrong(address);
        told += static_cast<int>(verdict.notices.size());
        return verdict;
    };
    for (int i = 0; i < 9; ++i) wrong_counted("10.0.1." + std::to_string(i));
    EXPECT_EQ(told, 0);
    // Goes through wrong() and not wrong_counted(), so its notice is checked here and stays out of
    // `told`.
    const PinVerdict tenth = wrong("10.0.1.9");
    ASSERT_EQ(tenth.notices.size(), 1u);
    EXPECT_EQ(tenth.notices[0],
              "  \U0001F512 10 wrong PINs in a short time, the last from 10.0.1.9: from now on one PIN is tested "
              "every 30 s");
    // Each step earns one attempt and spends it, so the budget runs out again every time without
    // counting as a new episode.
    for (int i = 0; i < 20; ++i) {  // the attack goes on: no further line
        clock.now += seconds(30);
        wrong_counted("10.0.4." + std::to_string(i));
    }
    EXPECT_EQ(told, 0);
    clock.now += seconds(300);  // budget full again: a new episode is told again
    for (int i = 0; i < 10; ++i) wrong_counted("10.0.5." + std::to_string(i));
    EXPECT_EQ(told, 1);
}

// An attacker who always retries the moment they are allowed to: the time
// it takes them to try all 10,000 four-digit PINs.
std::chrono::steady_clock::duration time_to_try_all_pins(int addresses) {
    ManualClock clock;
    PinThrottle throttle(PinLimits{}, clock.source());
    const auto start = clock.now;
    int tried = 0;
    // The turn moves on after a refusal too, so the next attempt comes from the next address; only
    // compared PINs count as tried. Jumping the clock by retry_after makes this the fastest
    // possible pace.
    for (int turn = 0; tried < 10000; ++turn) {
        const PinVerdict verdict = throttle.test("10.1." + std::to_string(turn % addresses), [] { return false; });
        if (verdict.kind == Kind::wrong) ++tried;
        if (verdict.kind == Kind::throttled) clock.now += verdict.retry_after;
    }
    return clock.now - start;
}

TEST(PinThrottleFigures, TryingAllTenThousandPinsTakesDays) {
    using days = std::chrono::duration<double, std::ratio<86400>>;
    // Many addresses: the server's ceiling rules, 10 at once then one each 30 s.
    const double rotating = std::chrono::duration_cast<days>(time_to_try_all_pins(256)).count();
    // About 3.47 days. Refusals and tests alternate, so an address comes round again after 128
    // tests, or 3840 s, longer than its own wait can be.
    EXPECT_NEAR(rotating, 9990 * 30 / 86400.0, 0.01);
    EXPECT_GT(rotating, 3.0);
    // One address: five minutes per PIN once the wait has grown.
    const double one_address = std::chrono::duration_cast<days>(time_to_try_all_pins(1)).count();
    // The waits after PINs 3 to 8 add up to 315 s (5+10+20+40+80+160), then PINs 9 to 9999 cost
    // 300 s each, which is 9991 waits; nothing is waited for after the last. That makes about 34.7
    // days.
    EXPECT_NEAR(one_address, (315 + 9991 * 300) / 86400.0, 0.01);
    EXPECT_GT(one_address, 30.0);
}

}  // namespace
}  // namespace razorezi
