/*
 * Counts the bytes held in total and per client under one mutex; a Claim adds to both counts as it
 * grows and subtracts as it shrinks or ends.
 */
#include "net/byte_budget.hpp"

#include "net/limit_key.hpp"

namespace razorezi {

bool ByteBudget::take(const std::string& client, std::size_t bytes) {
    if (bytes == 0) return true;
    const std::lock_guard lock(mutex_);
    const auto found = by_client_.find(client);
    const std::size_t held = found == by_client_.end() ? 0 : found->second;
    // Comparing with what is left avoids a sum that could overflow: with a limit of 100 and 90
    // used, a request for 20 exceeds the remaining 10 and changes nothing.
    if (bytes > limit_ - used_ || bytes > per_client_ - std::min(held, per_client_)) return false;
    used_ += bytes;
    by_client_[client] = held + bytes;
    return true;
}

void ByteBudget::give_back(const std::string& client, std::size_t bytes) {
    if (bytes == 0) return;
    const std::lock_guard lock(mutex_);
    used_ -= bytes;
    const auto found = by_client_.find(client);
    if (found == by_client_.end()) return;
    found->second -= std::min(found->second, bytes);
    // Clients that hold nothing are dropped, so the map does not grow with every address seen.
    if (found->second == 0) by_client_.erase(found);
}

std::size_t ByteBudget::in_use() const {
    const std::lock_guard lock(mutex_);
    return used_;
}

ByteBudget::Claim::Claim(ByteBudget& budget, const std::string& client)
    : budget_(&budget), client_(limit_key(client)) {}

bool ByteBudget::Claim::grow(std::size_t more) {
    if (!budget_->take(client_, more)) return false;
    bytes_ += more;
    return true;
}

bool ByteBudget::Claim::resize(std::size_t bytes) {
    if (bytes > bytes_) return grow(bytes - bytes_);
    // An unchanged size also comes here and gives back 0 bytes, which does nothing.
    budget_->give_back(client_, bytes_ - bytes);
    bytes_ = bytes;
    return true;
}

}  // namespace razorezi
