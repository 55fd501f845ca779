#include "app/network.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "app/config.hpp"
#include "store/unique_fd.hpp"

namespace razorezi {

namespace {

// Any address beyond the LAN that the default route reaches; connecting a
// datagram socket only picks the outgoing interface.
constexpr const char* ROUTE_PROBE_ADDRESS = "192.0.2.1";
constexpr int PORT_CANDIDATES = 200;

sockaddr_in ipv4_address(const char* dotted, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, dotted, &addr.sin_addr);
    return addr;
}

bool can_bind(int port) {
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    sockaddr_in addr = ipv4_address("0.0.0.0", port);
    return bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

}  // namespace

std::string get_lan_ip() {
    UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) return "127.0.0.1";
    sockaddr_in remote = ipv4_address(ROUTE_PROBE_ADDRESS, 80);
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) return "127.0.0.1";
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0) return "127.0.0.1";
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) return "127.0.0.1";
    if (local.sin_addr.s_addr == htonl(INADDR_ANY)) return "127.0.0.1";
    return text;
}

int find_free_port(int start) {
    for (int port = start; port < start + PORT_CANDIDATES; ++port) {
        if (port > 65535) break;
        if (can_bind(port)) return port;
    }
    throw NoFreePort();
}

void _detect_network() {
    CONFIG.lan_ip = get_lan_ip();
    CONFIG.http_port = find_free_port(8080);
    CONFIG.ws_port = find_free_port(CONFIG.http_port + 1);
}

}  // namespace razorezi
