#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace razorezi {

// The connections of one event loop that have not yet sent a complete
// request head, oldest first. Touched only on that loop's thread. When
// descriptors run short they are the ones given up: the oldest of the
// client address that holds the most of them. A connection that is sending
// or receiving a body is never among them.
class ConnectionsAwaitingHead {
public:
    using Clock = std::chrono::steady_clock;
    class Ticket;

private:
    struct Entry {
        boost::asio::ip::tcp::socket* socket;
        Ticket* ticket;
        Clock::time_point since;
        std::string client;
    };

public:
    // Held by a connection while it waits for its head; leaves the list
    // when destroyed or released.
    class Ticket {
    public:
        Ticket(ConnectionsAwaitingHead& owner, boost::asio::ip::tcp::socket& socket, std::string client);
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket() { release(); }
        void release();

    private:
        friend class ConnectionsAwaitingHead;
        ConnectionsAwaitingHead& owner_;
        bool listed_ = false;
        std::list<Entry>::iterator at_;
    };

    // Closes up to `count`, each the oldest of the client holding the most;
    // gives how many were closed.
    std::size_t shed(std::size_t count);
    // Closes those that have waited since before `limit`.
    void close_waiting_since(Clock::time_point limit);
    std::size_t size() const { return entries_.size(); }

private:
    friend class Ticket;
    void close(std::list<Entry>::iterator entry);
    void forget(std::list<Entry>::iterator entry);

    std::list<Entry> entries_;
    std::unordered_map<std::string, std::size_t> per_client_;
};

}  // namespace razorezi
