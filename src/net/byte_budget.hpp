#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace razorezi {

// A server-wide allowance of bytes held in memory for one purpose (request
// bodies read before their endpoint runs, replies waiting to be sent),
// shared by every connection and thread. One client address may hold only
// a share of it, so that one device cannot spend it for everyone else.
// What is taken is given back when its Claim ends.
class ByteBudget {
public:
    ByteBudget(std::size_t limit, std::size_t per_client) : limit_(limit), per_client_(per_client) {}
    ByteBudget(const ByteBudget&) = delete;
    ByteBudget& operator=(const ByteBudget&) = delete;

    // Bytes one client has taken from the budget, given back when destroyed.
    class Claim {
    public:
        // `client` is counted by its limit_key (an IPv6 /64 as one address).
        Claim(ByteBudget& budget, const std::string& client);
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim() { budget_->give_back(client_, bytes_); }

        // Takes `more` bytes as well; false (and nothing taken) when the
        // budget, or the client's share of it, cannot spare them.
        [[nodiscard]] bool grow(std::size_t more);
        std::size_t bytes() const { return bytes_; }
        // Holds exactly `bytes`: takes the difference, or gives it back;
        // false (and the claim unchanged) when more cannot be spared.
        [[nodiscard]] bool resize(std::size_t bytes);

    private:
        ByteBudget* budget_;
        std::string client_;
        std::size_t bytes_ = 0;
    };

    std::size_t in_use() const;
    std::size_t limit() const { return limit_; }

private:
    bool take(const std::string& client, std::size_t bytes);
    void give_back(const std::string& client, std::size_t bytes);

    const std::size_t limit_;
    const std::size_t per_client_;
    mutable std::mutex mutex_;
    std::size_t used_ = 0;
    std::unordered_map<std::string, std::size_t> by_client_;
};

}  // namespace razorezi
