/*
 * Keeps sessions in two containers under one mutex: a map from token to expiry for lookups, and a
 * queue in opening order for dropping the oldest. An expired session is not removed at once;
 * holds() rejects it by time, while size() counts it until newer sessions push it out.
 */
#include "access/sessions.hpp"

#include <array>
#include <cstdint>

#include "platform/random_bytes.hpp"

namespace razorezi {

namespace {

// 128 bits: far beyond what guessing over a network could reach.
constexpr std::size_t TOKEN_BYTES = 16;

std::string hex_of(const std::array<std::uint8_t, TOKEN_BYTES>& bytes) {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const auto byte : bytes) {
        out += DIGITS[byte >> 4];
        out += DIGITS[byte & 0x0F];
    }
    return out;
}

}  // namespace

Sessions::Sessions(Clock clock) : clock_(std::move(clock)) {}

std::optional<std::string> Sessions::open() {
    std::array<std::uint8_t, TOKEN_BYTES> bytes{};
    if (platform::random_bytes(bytes.data(), bytes.size()) != 0) return std::nullopt;
    std::string token = hex_of(bytes);
    const TimePoint until = clock_() + SESSION_LIFETIME;
    std::lock_guard lock(mutex_);
    // Makes room before inserting, so the count never passes MAX_SESSIONS; map and queue lose the
    // same token.
    while (order_.size() >= MAX_SESSIONS) {
        expiry_.erase(order_.front());
        order_.pop_front();
    }
    expiry_[token] = until;
    order_.push_back(token);
    return token;
}

bool Sessions::holds(std::string_view token) const {
    // A token of the wrong length is turned away before any copy or lock.
    if (token.size() != TOKEN_BYTES * 2) return false;
    const TimePoint now = clock_();
    std::lock_guard lock(mutex_);
    const auto found = expiry_.find(std::string(token));
    return found != expiry_.end() && now < found->second;
}

std::size_t Sessions::size() const {
    std::lock_guard lock(mutex_);
    return expiry_.size();
}

}  // namespace razorezi
