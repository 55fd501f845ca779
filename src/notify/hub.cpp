#include "notify/hub.hpp"

#include <exception>
#include <iostream>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "notify/ws_clients.hpp"
#include "notify/ws_listener.hpp"
#include "notify/ws_session.hpp"

namespace razorezi {

namespace asio = boost::asio;

namespace {

// Runs the loop until the process ends; a failure escaping one handler is
// reported and the loop goes on serving the others.
void run_forever(asio::io_context& loop) {
    const auto keep_running = asio::make_work_guard(loop);
    for (;;) {
        try {
            loop.run();
            return;
        } catch (const std::exception& error) {
            std::cerr << "WebSocket hub: " << error.what() << std::endl;
        }
    }
}

}  // namespace

void start_ws_thread(std::string host, int port) {
    // Never freed: the hub thread is detached and runs until the process ends.
    auto* loop = new asio::io_context(1);
    WS_LOOP.store(loop, std::memory_order_release);
    std::shared_ptr<WsListener> listener;
    try {
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4(host), static_cast<unsigned short>(port));
        listener = std::make_shared<WsListener>(*loop, endpoint);
    } catch (const boost::system::system_error& error) {
        std::cerr << "WebSocket hub cannot listen on " << host << ":" << port << ": " << error.code().message()
                  << std::endl;
        return;
    }
    listener->run();
    run_forever(*loop);
}

void ws_handler(asio::ip::tcp::socket socket) { std::make_shared<WsSession>(std::move(socket))->run(); }

void _do_broadcast(const std::shared_ptr<const std::string>& message) {
    for (const auto& session : WS_CLIENTS.snapshot()) session->send(message);
}

void ws_broadcast(std::string_view message) {
    asio::io_context* loop = WS_LOOP.load(std::memory_order_acquire);
    if (loop == nullptr || WS_CLIENTS.empty()) return;
    try {
        auto text = std::make_shared<const std::string>(message);
        asio::post(*loop, [text = std::move(text)] { _do_broadcast(text); });
    } catch (const std::exception& error) {
        // The caller's reply never depends on the broadcast.
        std::cerr << "WebSocket hub: broadcast dropped: " << error.what() << std::endl;
    }
}

}  // namespace razorezi
