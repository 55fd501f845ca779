#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace razorezi {

// Refresh events go out at most once per gap: a burst of a thousand small
// uploads would otherwise make every open page fetch its listing a thousand
// times. The first event after a quiet gap goes at once; the events that
// follow within the gap are held as one, the latest, and sent when the gap
// has passed, so a burst always ends with an event. Events carry no folder
// (their texts are fixed), so they are paced together for the whole share.
// Not thread-safe: the hub calls it on its loop only; times are handed in.
class RefreshPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Pages reload at most once a second for the whole share.
    static constexpr Clock::duration DEFAULT_GAP = std::chrono::seconds(1);

    struct Step {
        std::optional<std::string> send_now;   // an event to send at once
        std::optional<Clock::time_point> wake;  // when to call due() (a held event waits)
    };

    explicit RefreshPacer(Clock::duration gap = DEFAULT_GAP) : gap_(gap) {}

    // An event arrives at `now`.
    Step offer(std::string message, Clock::time_point now);
    // The wake-up asked for has come: the held event, if any, to send now.
    std::optional<std::string> due(Clock::time_point now);

    bool holding() const { return held_.has_value(); }

private:
    Clock::duration gap_;
    std::optional<Clock::time_point> last_sent_;
    std::optional<std::string> held_;
};

}  // namespace razorezi
