/*
 * Lists connections by arrival and counts them per client, so that shedding falls first on the
 * client holding the most. The list and the counts change together, in the ticket's constructor
 * and in forget.
 */
#include "http/connections_awaiting_head.hpp"

#include <algorithm>

namespace razorezi {

ConnectionsAwaitingHead::Ticket::Ticket(ConnectionsAwaitingHead& owner, boost::asio::ip::tcp::socket& socket, std::string client)
    : owner_(owner) {
    // Counted before the next line moves the client's name away.
    ++owner_.per_client_[client];
    owner_.entries_.push_back(Entry{&socket, this, Clock::now(), std::move(client)});
    at_ = std::prev(owner_.entries_.end());
    listed_ = true;
}

void ConnectionsAwaitingHead::Ticket::release() {
    if (!listed_) return;
    owner_.forget(at_);
    listed_ = false;
}

void ConnectionsAwaitingHead::forget(std::list<Entry>::iterator entry) {
    const auto count = per_client_.find(entry->client);
    // Clients at zero are dropped, so the one shed picks has an entry to close.
    if (--count->second == 0) per_client_.erase(count);
    entries_.erase(entry);
}

void ConnectionsAwaitingHead::close(std::list<Entry>::iterator entry) {
    entry->ticket->listed_ = false;
    // Copied out first, because forget destroys the entry that holds it.
    boost::asio::ip::tcp::socket* socket = entry->socket;
    forget(entry);
    boost::system::error_code ignored;
    socket->close(ignored);  // its pending read ends with operation_aborted
}

std::size_t ConnectionsAwaitingHead::shed(std::size_t count) {
    std::size_t closed = 0;
    while (closed < count && !entries_.empty()) {
        // Chosen anew each round: with A holding 3 and B 1, shed(2) closes A's two oldest and
        // leaves one each.
        const auto heaviest = std::max_element(per_client_.begin(), per_client_.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
        const auto oldest = std::find_if(entries_.begin(), entries_.end(),
                                         [&](const Entry& entry) { return entry.client == heaviest->first; });
        close(oldest);
        ++closed;
    }
    return closed;
}

// Entries are in order of arrival, so the first one young enough ends the search.
void ConnectionsAwaitingHead::close_waiting_since(Clock::time_point limit) {
    while (!entries_.empty() && entries_.front().since < limit) close(entries_.begin());
}

}  // namespace razorezi
