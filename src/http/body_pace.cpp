/*
 * Judges a body by its average rate, with time counted from the end of the grace period but bytes
 * from the start.
 */
#include "http/body_pace.hpp"

namespace razorezi {

bool BodyPace::too_slow(std::uint64_t received, Clock::time_point now) const {
    const auto late = now - start_ - GRACE;
    if (late <= Clock::duration::zero()) return false;
    const auto late_ms = std::chrono::duration_cast<std::chrono::milliseconds>(late).count();
    // Multiplied out to avoid division: 12 s after the start, 2000 ms are late and 16384 bytes are
    // needed.
    return received * 1000 < MIN_BYTES_PER_SECOND * static_cast<std::uint64_t>(late_ms);
}

}  // namespace razorezi
