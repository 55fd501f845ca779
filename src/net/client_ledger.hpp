#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace razorezi {

// Descriptors a busy HTTP connection is counted for: its socket and the file
// a download, an upload or an archive holds open while it runs.
inline constexpr std::size_t HTTP_CONNECTION_DESCRIPTORS = 2;
// A live link holds its socket alone.
inline constexpr std::size_t LIVE_LINK_DESCRIPTORS = 1;

// One client's share of a table of `usable` descriptors (those left for
// connections): half, so that a second client always finds room while the
// first holds all it may.
constexpr std::size_t per_client_descriptors(std::size_t usable) { return usable / 2; }

// The part of that table kept for addresses that hold nothing yet: an
// eighth (about 60 connections of a 1,024 table), room for several new
// devices at once, while the others keep seven eighths.
inline constexpr std::size_t NEWCOMER_RESERVE_SHARE = 8;
constexpr std::size_t descriptors_for_holders(std::size_t usable) {
    return usable - usable / NEWCOMER_RESERVE_SHARE;
}

// The descriptors each client address holds through its busy connections
// (HTTP requests past their head, live links). The HTTP server and the hub
// both take from it, so that one address, however many connections it
// opens, cannot take the whole descriptor table of `usable` ones; and
// addresses that already hold some may together take only part of it
// (descriptors_for_holders), so that the rest stays for addresses that
// hold none yet: a few devices together cannot shut out a new one. Addresses are counted by their limit_key (an IPv6
// /64 as one). Thread-safe.
class ClientLedger {
public:
    explicit ClientLedger(std::size_t per_client, std::size_t usable = std::numeric_limits<std::size_t>::max());
    ClientLedger(const ClientLedger&) = delete;
    ClientLedger& operator=(const ClientLedger&) = delete;

    // Descriptors held by one client, given back when destroyed.
    class Hold {
    public:
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold(Hold&& other) noexcept
            : ledger_(other.ledger_), client_(std::move(other.client_)), descriptors_(other.descriptors_) {
            other.descriptors_ = 0;
        }
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                release();
                ledger_ = other.ledger_;
                client_ = std::move(other.client_);
                descriptors_ = other.descriptors_;
                other.descriptors_ = 0;
            }
            return *this;
        }
        ~Hold() { release(); }

    private:
        friend class ClientLedger;
        Hold(ClientLedger& ledger, std::string client, std::size_t descriptors)
            : ledger_(&ledger), client_(std::move(client)), descriptors_(descriptors) {}
        void release() {
            if (descriptors_ > 0) ledger_->give_back(client_, descriptors_);
            descriptors_ = 0;
        }

        ClientLedger* ledger_;
        std::string client_;
        std::size_t descriptors_;
    };

    // `descriptors` more for `client`, or nullopt when it would pass its share.
    std::optional<Hold> take(const std::string& client, std::size_t descriptors);
    std::size_t held_by(const std::string& client) const;
    std::size_t per_client() const { return per_client_; }
    std::size_t held() const;

private:
    void give_back(const std::string& client, std::size_t descriptors);

    const std::size_t per_client_;
    const std::size_t usable_;
    const std::size_t for_holders_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> held_;
    std::size_t total_ = 0;
};

}  // namespace razorezi
