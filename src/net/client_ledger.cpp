/*
 * Books descriptors per client under a mutex and hands out a Hold, which returns them through
 * give_back when it is destroyed or assigned over.
 */
#include "net/client_ledger.hpp"

namespace razorezi {

std::optional<ClientLedger::Hold> ClientLedger::take(const std::string& client, std::size_t descriptors) {
    {
        const std::lock_guard lock(mutex_);
        std::size_t& held = held_[client];
        if (descriptors > per_client_ - std::min(held, per_client_)) {
            // The lookup above has just created an entry for a new client, so a refusal removes it
            // again; otherwise each refused address would stay in the map.
            if (held == 0) held_.erase(client);
            return std::nullopt;
        }
        held += descriptors;
    }
    return Hold(*this, client, descriptors);
}

std::size_t ClientLedger::held_by(const std::string& client) const {
    const std::lock_guard lock(mutex_);
    const auto found = held_.find(client);
    return found == held_.end() ? 0 : found->second;
}

void ClientLedger::give_back(const std::string& client, std::size_t descriptors) {
    const std::lock_guard lock(mutex_);
    const auto found = held_.find(client);
    if (found == held_.end()) return;
    found->second -= std::min(found->second, descriptors);
    if (found->second == 0) held_.erase(found);
}

}  // namespace razorezi
