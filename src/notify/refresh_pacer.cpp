/*
 * Decides from the times handed in whether an event goes out now or waits in `held_`; the caller
 * must follow each returned `wake` with a call to due().
 */
#include "notify/refresh_pacer.hpp"

#include <utility>

namespace razorezi {

RefreshPacer::Step RefreshPacer::offer(std::string message, Clock::time_point now) {
    if (held_) {  // a wake-up is already set for it
        held_ = std::move(message);
        return {};
    }
    if (!last_sent_ || now - *last_sent_ >= gap_) {
        last_sent_ = now;
        return {std::move(message), std::nullopt};
    }
    held_ = std::move(message);
    // With a 1 s gap, a send at 10.0 and an offer at 10.3 wake at 11.0.
    return {std::nullopt, *last_sent_ + gap_};
}

std::optional<std::string> RefreshPacer::due(Clock::time_point now) {
    if (!held_) return std::nullopt;
    last_sent_ = now;
    return std::exchange(held_, std::nullopt);
}

}  // namespace razorezi
