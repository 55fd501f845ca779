#include "http/progress_watch.hpp"

namespace razorezi {

ProgressWatches::Watch::Watch(ProgressWatches& owner, boost::asio::ip::tcp::socket& socket)
    : owner_(owner), socket_(socket), at_(owner.watches_.insert(owner.watches_.end(), this)) {}

ProgressWatches::Watch::~Watch() { owner_.watches_.erase(at_); }

// A wait counts from its start: time the server spent before it is not the peer's.
ProgressWatches::Waiting::Waiting(Watch& watch) : watch_(watch) {
    ++watch_.waiting_;
    watch_.moved();
}

ProgressWatches::Waiting::~Waiting() {
    --watch_.waiting_;
    watch_.moved();
}

std::size_t ProgressWatches::close_stalled_since(Clock::time_point limit) {
    std::size_t closed = 0;
    for (Watch* watch : watches_) {
        if (watch->waiting_ == 0 || watch->stalled_ || watch->last_ >= limit) continue;
        watch->stalled_ = true;
        boost::system::error_code ignored;
        watch->socket_.close(ignored);  // the pending read or write ends with an error
        ++closed;
    }
    return closed;
}

}  // namespace razorezi
