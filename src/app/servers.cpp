#include "app/servers.hpp"

#include <chrono>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/config.hpp"
#include "notify/hub.hpp"
#include "store/share.hpp"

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

// The share folder behind its descriptor, for every request to resolve from.
// Throws std::system_error when the folder cannot be opened.
std::shared_ptr<const Share> open_share() {
    auto share = Share::open(CONFIG.share_dir.value_or(""));
    if (!share) throw std::system_error(share.error().code, std::generic_category(), describe(share.error()));
    return std::make_shared<const Share>(std::move(*share));
}

}  // namespace

std::unique_ptr<HttpServer> _start_servers() {
    auto share = open_share();
    start_hub_once();
    auto server = std::make_unique<HttpServer>("0.0.0.0", CONFIG.http_port, std::move(share));
    server->start();
    std::cout << "  \u2705 Razorezi running \u2192 " << lan_url() << "\n"
              << "  \U0001F4C1 Sharing : " << CONFIG.share_dir.value_or("") << std::endl;
    return server;
}

}  // namespace razorezi
