/*
 * Drives RefreshPacer with made-up time points instead of a running clock, so the gap rule is
 * checked to the millisecond without sleeping. play() hands each arrival to offer(), remembers the
 * wake-up it asks for and calls due() once that moment has passed, noting whatever text goes out.
 * The first test compares those notes with expected timelines, the second calls the pacer step by
 * step to see what it holds in between.
 */
#include "notify/refresh_pacer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace razorezi {
namespace {

using namespace std::chrono_literals;
using Clock = RefreshPacer::Clock;

// Plays a timeline of events (at milliseconds from a start) through a pacer
// with a 1 s gap, honouring each wake-up it asks for on the way, and returns
// what went out: when, and which text.
struct Sent {
    int at_ms;
    std::string text;
    bool operator==(const Sent&) const = default;
};

struct Arrival {
    int at_ms;
    const char* text;
};

std::vector<Sent> play(const std::vector<Arrival>& arrivals) {
    const Clock::time_point start{};
    RefreshPacer pacer(1s);
    std::vector<Sent> sent;
    std::optional<Clock::time_point> wake;
    const auto ms = [&](Clock::time_point t) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count());
    };
    // Has to run before each arrival is offered, so that a held event leaves first, stamped with
    // its wake time and not with the arrival's. With a at 0, b at 100 and c at 1500, b is noted at
    // 1000 before c is offered, and c is then held until 2000.
    const auto wake_until = [&](Clock::time_point now) {
        if (wake && *wake <= now) {
            if (auto held = pacer.due(*wake)) sent.push_back({ms(*wake), *held});
            wake.reset();
        }
    };
    for (const Arrival& arrival : arrivals) {
        const Clock::time_point now = start + std::chrono::milliseconds(arrival.at_ms);
        wake_until(now);
        RefreshPacer::Step step = pacer.offer(arrival.text, now);
        if (step.send_now) sent.push_back({arrival.at_ms, *step.send_now});
        // A step without a wake-up leaves the one already noted in place; overwriting it would
        // lose the event still held.
        if (step.wake) wake = step.wake;
    }
    // Later than any wake-up, so an event still held after the last arrival is sent too.
    wake_until(Clock::time_point::max());
    return sent;
}

TEST(RefreshPacer, SendsAtMostOneEventPerGapAndEndsEveryBurstWithItsLastEvent) {
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::vector<Sent> sent;
    };
    std::vector<Arrival> burst;
    for (int i = 0; i < 200; ++i) burst.push_back({i * 50, i == 199 ? "last" : "upload"});  // 200 in 10 s
    const Case cases[] = {
        {"a lone event goes at once", {{0, "upload"}}, {{0, "upload"}}},
        {"events a gap apart each go at once", {{0, "a"}, {1000, "b"}, {2500, "c"}},
         {{0, "a"}, {1000, "b"}, {2500, "c"}}},
        {"a second event within the gap waits for its end", {{0, "a"}, {300, "b"}}, {{0, "a"}, {1000, "b"}}},
        {"events held together leave as the latest", {{0, "a"}, {100, "b"}, {200, "c"}, {900, "d"}},
         {{0, "a"}, {1000, "d"}}},
        {"a quiet gap after the held one lets the next go at once",
         {{0, "a"}, {100, "b"}, {2100, "c"}}, {{0, "a"}, {1000, "b"}, {2100, "c"}}},
        {"an event right after a held one was sent waits again",
         {{0, "a"}, {100, "b"}, {1500, "c"}}, {{0, "a"}, {1000, "b"}, {2000, "c"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.arrivals), c.sent) << c.name;

    // 200 events over 10 s: one a second, the last one last.
    const std::vector<Sent> sent = play(burst);
    // Arrivals run from 0 to 9950 ms. Sends at 0, 1000 and so on up to 9000, plus the last event
    // held until 10000, make 11.
    EXPECT_LE(sent.size(), 11u);
    EXPECT_GE(sent.size(), 10u);
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i].at_ms - sent[i - 1].at_ms, 1000);
    EXPECT_EQ(sent.back().text, "last");
}

TEST(RefreshPacer, HoldsNothingOnceTheHeldEventIsSent) {
    RefreshPacer pacer(1s);
    const Clock::time_point start{};
    // The start is the clock's zero point, and the first event must still go out at once.
    EXPECT_TRUE(pacer.offer("a", start).send_now);
    const RefreshPacer::Step step = pacer.offer("b", start + 10ms);
    ASSERT_TRUE(step.wake);
    EXPECT_EQ(*step.wake, start + 1s);
    EXPECT_TRUE(pacer.holding());
    EXPECT_EQ(pacer.due(*step.wake), "b");
    EXPECT_FALSE(pacer.holding());
    EXPECT_EQ(pacer.due(*step.wake + 1s), std::nullopt);
}

}  // namespace
}  // namespace razorezi
