#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>

namespace razorezi {

// A few event loops, one thread each, shared by every server of the process.
// A loop runs until stop(); work posted to it meanwhile runs on its thread.
class EventLoops {
public:
    explicit EventLoops(std::size_t count = default_count());
    EventLoops(const EventLoops&) = delete;
    EventLoops& operator=(const EventLoops&) = delete;
    ~EventLoops();

    // About one loop per core, at most eight.
    static std::size_t default_count();

    std::size_t size() const { return loops_.size(); }
    boost::asio::io_context& at(std::size_t index);

    // Starts each loop's thread; a second call does nothing.
    void start();
    // Stops every loop and returns once their threads have ended. Work still
    // queued is dropped with the loops' destruction.
    void stop();

private:
    struct Loop;
    std::vector<std::unique_ptr<Loop>> loops_;
    bool started_ = false;
};

}  // namespace razorezi
