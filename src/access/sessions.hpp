#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace razorezi {

// The name of the cookie that carries a visitor's session.
inline constexpr std::string_view SESSION_COOKIE = "razorezi_session";

// How long a session lasts at most; the share stopping ends it sooner.
inline constexpr std::chrono::hours SESSION_LIFETIME{12};

// Sessions held at once. Each is a few dozen bytes; past this the oldest
// is forgotten (that visitor enters the PIN again), so that a flood of
// right PINs cannot grow memory without bound.
inline constexpr std::size_t MAX_SESSIONS = 4096;

// The sessions of one share run, in memory only: a token from another run
// (or from before a restart) is unknown here. Safe to share between threads.
class Sessions {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    explicit Sessions(Clock clock = [] { return std::chrono::steady_clock::now(); });
    Sessions(const Sessions&) = delete;
    Sessions& operator=(const Sessions&) = delete;

    // A new session's token: 128 random bits as 32 hex digits; nullopt when
    // the system's random source failed.
    std::optional<std::string> open();

    // Whether the token names a session of this run that has not expired.
    bool holds(std::string_view token) const;

    std::size_t size() const;

private:
    const Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, TimePoint> expiry_;
    std::deque<std::string> order_;  // oldest first
};

}  // namespace razorezi
