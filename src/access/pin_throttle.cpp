/*
 * Slows wrong PINs in two ways under one mutex: a streak per address whose wait doubles, and a
 * server-wide budget that refills with time. A test first tops up the budget, then takes the later
 * of the two wait ends, and runs the check only once that moment has come. A wrong PIN lengthens
 * the streak and costs one from the budget; a right one forgets the streak but gives nothing back
 * to the budget. The streak list and the map of iterators into it hold the same addresses and must
 * change together.
 */
#include "access/pin_throttle.hpp"

#include <algorithm>

namespace razorezi {

namespace {

using std::chrono::seconds;

constexpr std::string_view LOCK = "\U0001F512";

// Rounded up so that a visitor who waits the stated time is not early: 4.2 s left is told as 5 s.
seconds whole_seconds_up(std::chrono::steady_clock::duration left) {
    return std::max(std::chrono::ceil<seconds>(left), seconds(1));
}

std::string address_notice(const std::string& address, int wrong, seconds wait) {
    return "  " + std::string(LOCK) + " " + std::to_string(wrong) + " wrong PINs in a row from " + address +
           ": its next PIN waits " + std::to_string(wait.count()) + " s, longer after each further wrong one";
}

std::string server_notice(const std::string& address, int burst, seconds refill) {
    return "  " + std::string(LOCK) + " " + std::to_string(burst) + " wrong PINs in a short time, the last from " +
           address + ": from now on one PIN is tested every " + std::to_string(refill.count()) + " s";
}

}  // namespace

// Members initialise in declaration order, so clock_ must stay declared before
// server_refilled_at_, which calls it.
PinThrottle::PinThrottle(PinLimits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)), server_tokens_(limits.server_burst), server_refilled_at_(clock_()) {}

PinVerdict PinThrottle::test(const std::string& address, const std::function<bool()>& is_right) {
    // Held while is_right runs too, so parallel guesses cannot all pass the wait check before one
    // is recorded. is_right must therefore not call back into this object.
    const std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    refill(now);
    // A default time point stands for "no wait" in both results.
    const TimePoint until = std::max(address_wait_until(address, now), server_wait_until());
    if (until > now) return {PinVerdict::Kind::throttled, whole_seconds_up(until - now), {}};
    if (is_right()) {
        forget(address);
        return {PinVerdict::Kind::right, seconds(0), {}};
    }
    return record_wrong(address, now);
}

std::size_t PinThrottle::remembered_addresses() const {
    const std::lock_guard lock(mutex_);
    return by_address_.size();
}

// The server's budget of wrong PINs grows back one each refill period, up to
// the burst; a full budget ends the episode that its notice announced.
void PinThrottle::refill(TimePoint now) {
    if (server_tokens_ < limits_.server_burst) {
        // Only whole periods count, and the start moves on by just those: with a 30 s period, 75 s
        // adds two and keeps 15 s towards the next.
        const auto periods = (now - server_refilled_at_) / limits_.server_refill;
        // Capped before the cast, so a long quiet time cannot overflow the int.
        const auto added = static_cast<int>(std::min<decltype(periods)>(periods, limits_.server_burst));
        server_tokens_ = std::min(server_tokens_ + added, limits_.server_burst);
        server_refilled_at_ += periods * limits_.server_refill;
    }
    if (server_tokens_ == limits_.server_burst) {
        server_refilled_at_ = now;
        server_announced_ = false;
    }
}

PinThrottle::TimePoint PinThrottle::address_wait_until(const std::string& address, TimePoint now) {
    const auto found = by_address_.find(address);
    if (found == by_address_.end()) return {};
    if (now - found->second->last_wrong >= limits_.forget_after) {
        forget(address);
        return {};
    }
    return found->second->wait_until;
}

PinThrottle::TimePoint PinThrottle::server_wait_until() const {
    if (server_tokens_ > 0) return {};
    return server_refilled_at_ + limits_.server_refill;
}

// The address's streak, moved to the front; a new one when the address is
// not remembered, forgetting the longest quiet address when the table is full.
PinThrottle::Streak& PinThrottle::streak_of(const std::string& address, TimePoint now) {
    const auto found = by_address_.find(address);
    if (found != by_address_.end()) {
        // Splicing moves the node without invalidating the iterator that the map keeps.
        streaks_.splice(streaks_.begin(), streaks_, found->second);
        return streaks_.front();
    }
    while (!streaks_.empty() && by_address_.size() >= limits_.max_addresses) forget(streaks_.back().address);
    streaks_.push_front(Streak{address, 0, now, {}});
    by_address_.emplace(address, streaks_.begin());
    return streaks_.front();
}

// The address may be a reference into the streak being erased, so the map is searched first and
// its entry is then removed by iterator.
void PinThrottle::forget(const std::string& address) {
    const auto found = by_address_.find(address);
    if (found == by_address_.end()) return;
    streaks_.erase(found->second);
    by_address_.erase(found);
}

PinVerdict PinThrottle::record_wrong(const std::string& address, TimePoint now) {
    PinVerdict verdict{PinVerdict::Kind::wrong, seconds(0), {}};
    Streak& streak = streak_of(address, now);
    streak.wrong += 1;
    streak.last_wrong = now;
    if (streak.wrong >= limits_.failures_before_wait) {
        const seconds wait = wait_after(streak.wrong);
        streak.wait_until = now + wait;
        if (streak.wrong == limits_.failures_before_wait) {
            verdict.notices.push_back(address_notice(address, streak.wrong, wait));
        }
    }
    // Stays at zero or above, because test() makes everyone wait while the budget is empty.
    server_tokens_ -= 1;
    if (server_tokens_ == 0 && !server_announced_) {
        server_announced_ = true;
        verdict.notices.push_back(server_notice(address, limits_.server_burst, limits_.server_refill));
    }
    return verdict;
}

// first_wait after the last free wrong PIN, doubled for each one after it.
seconds PinThrottle::wait_after(int wrong) const {
    seconds wait = limits_.first_wait;
    // With the default limits the 3rd wrong PIN waits 5 s, the 4th 10 s, the 5th 20 s; the 9th
    // reaches 320 s and is cut to 300 s. Stopping at the limit also keeps a long streak from
    // overflowing.
    for (int extra = wrong - limits_.failures_before_wait; extra > 0 && wait < limits_.longest_wait; --extra) {
        wait *= 2;
    }
    return std::min(wait, limits_.longest_wait);
}

}  // namespace razorezi
