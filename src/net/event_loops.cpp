/*
 * Runs a fixed set of io_contexts, each on a thread of its own. The contexts exist from
 * construction, so work can be queued through at() before start() launches the threads. The
 * destructor calls stop(), which must not run on a loop's own thread, since it joins them all.
 */
#include "net/event_loops.hpp"
#include "text/console_log.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

namespace razorezi {

namespace asio = boost::asio;

struct EventLoops::Loop {
    asio::io_context context{1};
    // Without this guard run() would return as soon as the loop had no work left, and its thread
    // would end.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    std::thread thread;
};

namespace {

// A failure escaping one handler is reported and the loop goes on serving
// the others; the loop ends only when stopped.
void run_until_stopped(asio::io_context& context) {
    for (;;) {
        try {
            // After an exception run() may be called again without a restart; a normal return
            // means the context was stopped.
            context.run();
            return;
        } catch (const std::exception& error) {
            log_line(LogStream::diagnostics, std::string("Event loop: ") + error.what());
        }
    }
}

}  // namespace

EventLoops::EventLoops(std::size_t count) {
    for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) loops_.push_back(std::make_unique<Loop>());
}

EventLoops::~EventLoops() { stop(); }

std::size_t EventLoops::default_count() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

asio::io_context& EventLoops::at(std::size_t index) { return loops_.at(index)->context; }


void EventLoops::start() {
    if (started_) return;
    started_ = true;
    for (auto& loop : loops_) loop->thread = std::thread([&context = loop->context] { run_until_stopped(context); });
}

void EventLoops::stop() {
    // Every loop is told to stop before the first join, so they wind down side by side.
    for (auto& loop : loops_) loop->context.stop();
    for (auto& loop : loops_) {
        if (loop->thread.joinable()) loop->thread.join();
    }
}

}  // namespace razorezi
