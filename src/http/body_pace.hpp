#pragma once

#include <chrono>
#include <cstdint>

namespace razorezi {

// The pace a body read whole before its endpoint runs must keep. What the
// page sends there (lists of paths) arrives in one or two packets; a body
// that trickles in holds a connection, a descriptor and its bytes of the
// bodies budget for as long as it lasts, so once the grace period is over
// it must have averaged the minimum rate since then, or it is refused.
class BodyPace {
public:
    using Clock = std::chrono::steady_clock;

    // Long enough for a phone's radio to wake and a congested network to
    // deliver its first bytes.
    static constexpr std::chrono::seconds GRACE{10};
    // 8 KiB/s: a thousandth of a slow Wi-Fi link, yet a body that sends a
    // byte every few seconds ends within the grace period plus a moment.
    static constexpr std::uint64_t MIN_BYTES_PER_SECOND = 8 * 1024;

    explicit BodyPace(Clock::time_point start) : start_(start) {}

    // Whether `received` bytes by `now` fall short of the pace.
    bool too_slow(std::uint64_t received, Clock::time_point now) const;

private:
    Clock::time_point start_;
};

}  // namespace razorezi
