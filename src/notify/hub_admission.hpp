#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace razorezi {

// Which WebSocket handshakes the hub lets in beyond its own checks: the
// share running now decides from the handshake's Cookie header (absent:
// nullopt), so that a share that shows visitors nothing until they hold a
// session tells them nothing over the live link either. Set by the owner
// when a share starts; read on the hub's loop. Lets everyone in until set.
class HubAdmission {
public:
    using Check = std::function<bool(std::optional<std::string_view> cookie_header)>;

    void set(Check check) {
        std::lock_guard lock(mutex_);
        check_ = std::move(check);
    }

    bool admits(std::optional<std::string_view> cookie_header) const {
        std::lock_guard lock(mutex_);
        return !check_ || check_(cookie_header);
    }

private:
    mutable std::mutex mutex_;
    Check check_;
};

}  // namespace razorezi
