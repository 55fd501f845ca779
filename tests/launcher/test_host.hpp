#pragma once

// A LauncherHost over the real core that records what the launcher asks of
// it and lets a test replace single answers.

#include <netinet/in.h>
#include <sys/socket.h>

#include <QApplication>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/core_host.hpp"
#include "platform/unique_file.hpp"

namespace razorezi::testing {

class TestHost final : public CoreHost {
public:
    std::string start_servers() override {
        ++start_calls;
        if (before_start) {
            if (auto refusal = before_start()) return *refusal;
        }
        return CoreHost::start_servers();
    }
    void stop_servers() override {
        ++stop_calls;
        CoreHost::stop_servers();
    }

    std::string qr_png(const std::string& text, std::string& error) override {
        return qr_answer ? qr_answer(text, error) : CoreHost::qr_png(text, error);
    }
    std::string logo_png() override { return logo ? *logo : CoreHost::logo_png(); }
    void open_browser(const std::string& url) override { opened.push_back(url); }  // never a real browser
    // Ends the run (servers, hub and loops), if one was started, and readies a new one.
    void drop_server() {
        runtime_.reset();
        runtime_ = std::make_unique<Runtime>();
    }

    // Runs at the start of start_servers; a text returned is the failure to report.
    std::function<std::optional<std::string>()> before_start;
    std::function<std::string(const std::string&, std::string&)> qr_answer;
    std::optional<std::string> logo;

    int start_calls = 0;
    int stop_calls = 0;
    std::vector<std::string> opened;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int unused_port() {
    platform::UniqueFile fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Whether something accepts TCP connections on 127.0.0.1:port.
inline bool accepts_connections(int port) {
    platform::UniqueFile fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// The settings record as start-up leaves it: address and two free ports detected.
inline void detect_for_test(Config& config) {
    config = start_config();
    config.lan_ip = "127.0.0.1";
    config.http_port = unused_port();
    config.ws_port = unused_port();
}

}  // namespace razorezi::testing
