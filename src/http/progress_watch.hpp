#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <list>

namespace razorezi {

// The connections of one event loop past their request head, each with the
// time it last moved a byte to or from its peer. Touched only on that
// loop's thread. A connection that waits on its peer (for body bytes, or
// for room to send its reply) and moves nothing for the deadline is closed;
// one that waits on the server (a listing being read, a picture in its
// turn) is never timed out.
class ProgressWatches {
public:
    using Clock = std::chrono::steady_clock;

    class Watch;

    // Held while the connection waits on its peer; every byte it moves
    // meanwhile is told with Watch::moved().
    class Waiting {
    public:
        explicit Waiting(Watch& watch);
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        ~Waiting();

    private:
        Watch& watch_;
    };

    // A connection's place in the list, from its head to its end.
    class Watch {
    public:
        Watch(ProgressWatches& owner, boost::asio::ip::tcp::socket& socket);
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch();

        void moved() { last_ = Clock::now(); }
        // Whether the connection was closed for moving nothing.
        bool stalled() const { return stalled_; }

    private:
        friend class ProgressWatches;
        friend class Waiting;
        ProgressWatches& owner_;
        boost::asio::ip::tcp::socket& socket_;
        Clock::time_point last_ = Clock::now();
        int waiting_ = 0;
        bool stalled_ = false;
        std::list<Watch*>::iterator at_;
    };

    // Closes the connections waiting on their peer that have moved nothing
    // since before `limit`; gives how many.
    std::size_t close_stalled_since(Clock::time_point limit);
    std::size_t size() const { return watches_.size(); }

private:
    std::list<Watch*> watches_;
};

}  // namespace razorezi
