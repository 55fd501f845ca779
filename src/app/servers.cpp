#include "app/servers.hpp"

#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/config.hpp"
#include "http/pin_throttle.hpp"
#include "http/razorezi_handler.hpp"
#include "notify/hub.hpp"

namespace razorezi {

namespace {

// The hub starts once per process: a launcher retry after a failed HTTP
// bind reuses the hub that already listens.
void start_hub_once() {
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread(start_ws_thread, std::string("0.0.0.0"), CONFIG.ws_port).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
}

}  // namespace

std::unique_ptr<HttpServer> _start_servers() {
    start_hub_once();
    // Every connection thread holds the throttle, so it lives as long as the last of them.
    auto pin_throttle = std::make_shared<PinThrottle>();
    auto server = std::make_unique<HttpServer>("0.0.0.0", CONFIG.http_port, [pin_throttle](Exchange& exchange) {
        serve_connection(exchange, *pin_throttle);
    });
    server->start();
    std::cout << "  \u2705 Razorezi running \u2192 " << lan_url() << "\n"
              << "  \U0001F4C1 Sharing : " << CONFIG.share_dir.value_or("") << std::endl;
    return server;
}

}  // namespace razorezi
