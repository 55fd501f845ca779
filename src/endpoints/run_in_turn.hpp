#pragma once

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "protocol/busy_replies.hpp"
#include "protocol/response.hpp"
#include "net/fair_workers.hpp"

namespace razorezi {

// Runs `work` (a callable giving a Response) on `workers` in `client`'s
// line and resumes the calling coroutine on its own executor with the
// reply (or the exception `work` threw). The caller waits without holding
// any thread. When the client's line is full, the reply is 503 at once.
template <class Work>
boost::asio::awaitable<Response> run_in_turn(FairWorkers& workers, const std::string& client, Work work) {
    namespace asio = boost::asio;
    auto initiate = [&workers, &client](auto handler, Work job) {
        using Handler = decltype(handler);
        auto waiting = std::make_shared<Handler>(std::move(handler));
        auto executor = asio::get_associated_executor(*waiting);
        const bool queued = workers.post(client, [waiting, executor, job = std::move(job)]() mutable {
            std::exception_ptr failure;
            Response response;
            try {
                response = job();
            } catch (...) {
                failure = std::current_exception();
            }
            asio::post(executor, [waiting, failure, response = std::move(response)]() mutable {
                (*waiting)(failure, std::move(response));
            });
        });
        if (!queued) {
            asio::post(executor, [waiting] { (*waiting)(nullptr, busy_refusal()); });
        }
    };
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, Response)>(
        initiate, asio::use_awaitable, std::move(work));
}

}  // namespace razorezi
