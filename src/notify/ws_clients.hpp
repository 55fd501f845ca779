#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>


namespace razorezi {

class WsSession;

// The set of open WebSocket connections. Members are added and removed only
// on the hub's loop; the atomic count lets other threads ask whether anyone
// is listening without touching the set itself.
class WsClients {
public:
    void add(const std::shared_ptr<WsSession>& session);
    // Removing an absent member is harmless.
    void remove(const std::shared_ptr<WsSession>& session);
    void clear();
    std::vector<std::shared_ptr<WsSession>> snapshot() const;

    // Safe from any thread.
    bool empty() const { return count_.load(std::memory_order_acquire) == 0; }
    std::size_t size() const { return count_.load(std::memory_order_acquire); }

private:
    std::unordered_set<std::shared_ptr<WsSession>> members_;
    std::atomic<std::size_t> count_{0};
};

}  // namespace razorezi
