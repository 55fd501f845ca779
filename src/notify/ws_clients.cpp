/*
 * Keeps the session set and its atomic count in step, so the count can be read without the set.
 */
#include "notify/ws_clients.hpp"

namespace razorezi {

void WsClients::add(const std::shared_ptr<WsSession>& session) {
    // Adding a member twice counts it once, or empty() could stay false forever.
    if (members_.insert(session).second) count_.fetch_add(1, std::memory_order_release);
}

void WsClients::remove(const std::shared_ptr<WsSession>& session) {
    if (members_.erase(session) > 0) count_.fetch_sub(1, std::memory_order_release);
}

void WsClients::clear() {
    members_.clear();
    count_.store(0, std::memory_order_release);
}

std::vector<std::shared_ptr<WsSession>> WsClients::snapshot() const {
    return {members_.begin(), members_.end()};
}

}  // namespace razorezi
