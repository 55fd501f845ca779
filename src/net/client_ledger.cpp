/*
 * Counts descriptors per client key and in total under one mutex, refusing whatever would pass
 * either bound. A grant leaves as a Hold whose destructor calls give_back with the stored key, so
 * both counts fall together and total_ stays the sum over held_.
 */
#include "net/client_ledger.hpp"

#include "net/limit_key.hpp"

namespace razorezi {

ClientLedger::ClientLedger(std::size_t per_client, std::size_t usable)
    : per_client_(per_client), usable_(usable), for_holders_(descriptors_for_holders(usable)) {}

std::optional<ClientLedger::Hold> ClientLedger::take(const std::string& client, std::size_t descriptors) {
    std::string key = limit_key(client);
    {
        const std::lock_guard lock(mutex_);
        const auto found = held_.find(key);
        const std::size_t held = found == held_.end() ? 0 : found->second;
        // Taking the smaller value first keeps the unsigned subtraction from wrapping. With a
        // share of 512 and 510 held, 2 more pass and 3 are refused.
        if (descriptors > per_client_ - std::min(held, per_client_)) return std::nullopt;
        // One that holds nothing yet may use the reserve; the others stop short of it.
        const std::size_t limit = held > 0 ? for_holders_ : usable_;
        // With 1,000 usable and 900 taken, a holder's limit of 875 leaves it nothing, while a
        // newcomer may still take up to 100.
        if (descriptors > limit - std::min(total_, limit)) return std::nullopt;
        held_[key] = held + descriptors;
        total_ += descriptors;
    }
    return Hold(*this, std::move(key), descriptors);
}

std::size_t ClientLedger::held_by(const std::string& client) const {
    const std::lock_guard lock(mutex_);
    const auto found = held_.find(limit_key(client));
    return found == held_.end() ? 0 : found->second;
}

std::size_t ClientLedger::held() const {
    const std::lock_guard lock(mutex_);
    return total_;
}

// `client` is the key the hold was taken under.
void ClientLedger::give_back(const std::string& client, std::size_t descriptors) {
    const std::lock_guard lock(mutex_);
    const auto found = held_.find(client);
    if (found == held_.end()) return;
    const std::size_t returned = std::min(found->second, descriptors);
    found->second -= returned;
    total_ -= returned;
    if (found->second == 0) held_.erase(found);
}

}  // namespace razorezi
