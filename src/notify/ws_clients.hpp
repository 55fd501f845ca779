#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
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

    // What a connection is sent as it joins, before any event: the state
    // that events then keep up to date. Null from `welcome`: nothing.
    using Welcome = std::function<std::shared_ptr<const std::string>()>;
    void set_welcome(Welcome welcome) { welcome_ = std::move(welcome); }
    std::shared_ptr<const std::string> welcome() const { return welcome_ ? welcome_() : nullptr; }

    // Safe from any thread.
    bool empty() const { return count_.load(std::memory_order_acquire) == 0; }
    std::size_t size() const { return count_.load(std::memory_order_acquire); }

private:
    std::unordered_set<std::shared_ptr<WsSession>> members_;
    std::atomic<std::size_t> count_{0};
    Welcome welcome_;
};

}  // namespace razorezi
