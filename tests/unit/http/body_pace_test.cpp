#include "http/body_pace.hpp"

#include <gtest/gtest.h>

namespace razorezi {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(BodyPace, RefusesATrickleOnlyOnceTheGraceIsOverAndThePaceMissed) {
    const BodyPace::Clock::time_point start{seconds(1000)};
    const BodyPace pace(start);
    constexpr std::uint64_t RATE = BodyPace::MIN_BYTES_PER_SECOND;
    struct Case {
        BodyPace::Clock::duration after;
        std::uint64_t received;
        bool too_slow;
    };
    const Case cases[] = {
        {seconds(0), 0, false},
        {BodyPace::GRACE, 0, false},                          // nothing yet, still in grace
        {BodyPace::GRACE + milliseconds(1), 0, true},         // nothing once it is over
        {BodyPace::GRACE + seconds(1), RATE - 1, true},       // just short
        {BodyPace::GRACE + seconds(1), RATE, false},          // exactly the pace
        {BodyPace::GRACE + seconds(60), 60 * RATE, false},
        {BodyPace::GRACE + seconds(60), 121, true},           // a space every few seconds
        {BodyPace::GRACE + seconds(60), 16u << 20, false},    // a large body at speed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pace.too_slow(c.received, start + c.after), c.too_slow)
            << std::chrono::duration_cast<milliseconds>(c.after).count() << " ms, " << c.received << " bytes";
    }
}

}  // namespace
}  // namespace razorezi
