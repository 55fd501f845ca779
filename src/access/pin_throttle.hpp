#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace razorezi {

// The figures that slow PIN guessing down. The defaults are the program's.
struct PinLimits {
    // Wrong PINs in a row an address gives before its next PIN waits.
    int failures_before_wait = 3;
    // The wait after that many; it doubles with each further wrong PIN...
    std::chrono::seconds first_wait{5};
    // ...up to this.
    std::chrono::seconds longest_wait{300};
    // An address whose last wrong PIN is this old starts afresh.
    std::chrono::seconds forget_after{3600};
    // Addresses remembered at once; beyond this the longest quiet one is forgotten.
    std::size_t max_addresses = 1024;
    // Wrong PINs the whole server takes in a burst, from any addresses...
    int server_burst = 10;
    // ...after which one more is tested each this often.
    std::chrono::seconds server_refill{30};
};

// What a PIN request came to.
struct PinVerdict {
    enum class Kind { right, wrong, throttled };
    Kind kind = Kind::wrong;
    // For `throttled`: the whole seconds left before a PIN is tested, rounded up.
    std::chrono::seconds retry_after{0};
    // Console lines for the person at the computer: throttling has started.
    std::vector<std::string> notices;
};

// Slows PIN guessing per client address and across the whole server. State
// is small, bounded and in memory only; safe to share between threads.
class PinThrottle {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    explicit PinThrottle(PinLimits limits = {}, Clock clock = [] { return std::chrono::steady_clock::now(); });
    PinThrottle(const PinThrottle&) = delete;
    PinThrottle& operator=(const PinThrottle&) = delete;

    // Runs `is_right` for a PIN from `address`, unless the address or the
    // whole server must wait first; then it is not run at all.
    PinVerdict test(const std::string& address, const std::function<bool()>& is_right);

    // How many addresses are remembered right now.
    std::size_t remembered_addresses() const;

private:
    struct Streak {
        std::string address;
        int wrong = 0;
        TimePoint last_wrong;
        TimePoint wait_until;
    };
    using Streaks = std::list<Streak>;  // most recent wrong PIN first

    void refill(TimePoint now);
    TimePoint address_wait_until(const std::string& address, TimePoint now);
    TimePoint server_wait_until() const;
    Streak& streak_of(const std::string& address, TimePoint now);
    void forget(const std::string& address);
    PinVerdict record_wrong(const std::string& address, TimePoint now);
    std::chrono::seconds wait_after(int wrong) const;

    const PinLimits limits_;
    const Clock clock_;
    mutable std::mutex mutex_;
    Streaks streaks_;
    std::unordered_map<std::string, Streaks::iterator> by_address_;
    int server_tokens_;
    TimePoint server_refilled_at_;
    bool server_announced_ = false;
};

}  // namespace razorezi
