/*
 * Keeps idle connections in order of arrival, so the oldest is at the front. A ticket lists its
 * socket when built, and the entry leaves either through release or by being closed here.
 */
#include "http/connection_registry.hpp"

namespace razorezi {

IdleConnections::Ticket::Ticket(IdleConnections& owner, boost::asio::ip::tcp::socket& socket) : owner_(owner) {
    owner_.entries_.push_back(Entry{&socket, this, Clock::now()});
    // List iterators stay valid while other entries come and go, so the ticket can keep its place.
    at_ = std::prev(owner_.entries_.end());
    listed_ = true;
}

void IdleConnections::Ticket::release() {
    if (!listed_) return;
    owner_.entries_.erase(at_);
    listed_ = false;
}

void IdleConnections::close_front() {
    Entry entry = entries_.front();
    entries_.pop_front();
    // Tells the ticket its entry is gone; a later release then does nothing instead of erasing
    // twice.
    entry.ticket->listed_ = false;
    boost::system::error_code ignored;
    entry.socket->close(ignored);  // its pending read ends with operation_aborted
}

std::size_t IdleConnections::shed_oldest(std::size_t count) {
    std::size_t closed = 0;
    while (closed < count && !entries_.empty()) {
        close_front();
        ++closed;
    }
    return closed;
}

void IdleConnections::close_waiting_since(Clock::time_point limit) {
    while (!entries_.empty() && entries_.front().since < limit) close_front();
}

}  // namespace razorezi
