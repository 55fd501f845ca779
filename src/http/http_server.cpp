#include "http/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

namespace razorezi {

namespace {

UniqueFd bind_listener(const std::string& host, int port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) throw std::system_error(errno, std::generic_category(), "socket");
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        throw std::system_error(EINVAL, std::generic_category(), "bad listen address " + host);
    }
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::system_error(errno, std::generic_category(), "[Errno " + std::to_string(errno) + "] bind");
    }
    if (::listen(fd.get(), SOMAXCONN) != 0) throw std::system_error(errno, std::generic_category(), "listen");
    return fd;
}

int bound_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

}  // namespace

HttpServer::HttpServer(const std::string& host, int port, RequestHandler handler)
    : listener_(bind_listener(host, port)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      port_(bound_port(listener_.get())),
      handler_(std::move(handler)) {}

HttpServer::~HttpServer() { shutdown(); }

void HttpServer::start() { accept_thread_ = std::thread([this] { accept_loop(); }); }

void HttpServer::shutdown() {
    stopping_ = true;
    const uint64_t one = 1;
    if (wake_ && ::write(wake_.get(), &one, sizeof one) < 0) {
        // The counter cannot overflow here; a failed write only delays the stop.
    }
    if (accept_thread_.joinable()) accept_thread_.join();
    listener_.reset();
}

void HttpServer::accept_loop() {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    while (!stopping_) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            std::cerr << "accept loop: poll failed: " << std::strerror(errno) << std::endl;
            return;
        }
        if (stopping_ || (fds[1].revents & POLLIN)) return;
        const int client = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;  // the peer left, or a transient shortage: keep accepting
        serve(client);
    }
}

void HttpServer::serve(int client_fd) {
    boost::asio::ip::tcp::socket socket(*io_);
    boost::system::error_code ec;
    socket.assign(boost::asio::ip::tcp::v4(), client_fd, ec);
    if (ec) {
        ::close(client_fd);
        return;
    }
    try {
        std::thread([handler = handler_, io = io_, socket = std::move(socket)]() mutable {
            Exchange exchange(std::move(socket));
            try {
                handler(exchange);
            } catch (const std::exception& error) {
                std::cerr << "Exception occurred during processing of request from " << exchange.peer() << ": "
                          << error.what() << std::endl;
            }
        }).detach();
    } catch (const std::system_error& error) {
        std::cerr << "cannot start a connection thread: " << error.what() << std::endl;
    }
}

}  // namespace razorezi
