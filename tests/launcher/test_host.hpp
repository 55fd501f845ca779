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
#include "platform/service_registrar.hpp"
#include "platform/unique_file.hpp"

namespace razorezi::testing {

// What the share asked of the network's announcer, across runs.
struct RegistrarLog {
    std::vector<ServiceRecord> announced;
    int withdrawals = 0;
    AnnounceResult answer{"laptop.local", ""};  // what announcing comes to
};

// Stands in for the system's multicast DNS service: nothing is sent.
class LoggingRegistrar final : public ServiceRegistrar {
public:
    explicit LoggingRegistrar(RegistrarLog& log) : log_(log) {}
    AnnounceResult announce(const ServiceRecord& service) override {
        log_.announced.push_back(service);
        return log_.answer;
    }
    void withdraw() override { ++log_.withdrawals; }

private:
    RegistrarLog& log_;
};

class TestHost final : public CoreHost {
public:
    TestHost() { runtime_ = std::make_unique<Runtime>(std::make_unique<LoggingRegistrar>(registrar)); }
    // The run goes before the log its announcer writes to.
    ~TestHost() override { runtime_.reset(); }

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
    std::string public_network() override {
        return public_network_answer ? *public_network_answer : CoreHost::public_network();
    }
    // Ends the run (servers, hub and loops), if one was started, and readies a new one.
    void drop_server() {
        runtime_.reset();
        runtime_ = std::make_unique<Runtime>(std::make_unique<LoggingRegistrar>(registrar));
    }

    // Runs at the start of start_servers; a text returned is the failure to report.
    std::function<std::optional<std::string>()> before_start;
    std::function<std::string(const std::string&, std::string&)> qr_answer;
    std::optional<std::string> logo;
    std::optional<std::string> public_network_answer;
    RegistrarLog registrar;  // outlives every Runtime made here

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

// The reply to GET `target` from the server on 127.0.0.1:port, head and
// body, as `host` names it. Sends nothing beyond loopback.
inline std::string http_get(int port, const std::string& target, const std::string& host = "") {
    platform::UniqueFile fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "";
    const std::string named = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + named + "\r\nConnection: close\r\n\r\n";
    const auto sent = ::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(request.size())) return "";
    std::string reply;
    char chunk[4096];
    for (ssize_t got; (got = ::recv(fd.get(), chunk, sizeof chunk, 0)) > 0;)
        reply.append(chunk, static_cast<std::size_t>(got));
    return reply;
}

// The settings record as start-up leaves it: address and two free ports detected.
inline void detect_for_test(Config& config) {
    config = start_config();
    config.lan_ip = "127.0.0.1";
    config.http_port = unused_port();
    config.ws_port = unused_port();
}

}  // namespace razorezi::testing
