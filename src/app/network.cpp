/*
 * Finds the address to show and the two ports to serve on, and writes them into the settings
 * record. The default route's address is found first, since it guides the ranking of the interface
 * addresses; the shown address is then picked from that ranking. Ports are tested by binding and
 * letting go, so a port found here is not reserved.
 */
#include "app/network.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include <cstdlib>

#include "app/config.hpp"
#include "platform/network_names.hpp"

namespace razorezi {

namespace asio = boost::asio;

namespace {

// Any address beyond the LAN that the default route reaches; connecting a
// datagram socket only picks the outgoing interface and sends nothing.
constexpr const char* ROUTE_PROBE_ADDRESS = "192.0.2.1";
constexpr int PORT_CANDIDATES = 200;

// The probe socket closes on return, which frees the port for the server that will use it.
bool can_bind(asio::io_context& context, int port) {
    asio::ip::tcp::acceptor probe(context);
    boost::system::error_code ec;
    probe.open(asio::ip::tcp::v4(), ec);
    if (ec) return false;
    probe.bind({asio::ip::address_v4::any(), static_cast<unsigned short>(port)}, ec);
    return !ec;
}

}  // namespace

std::string get_lan_ip() {
    asio::io_context context;
    asio::ip::udp::socket probe(context);
    boost::system::error_code ec;
    probe.open(asio::ip::udp::v4(), ec);
    // The system assigns the socket's local address on connect, and that address is the result;
    // port 80 is never contacted.
    if (!ec) probe.connect({asio::ip::make_address_v4(ROUTE_PROBE_ADDRESS), 80}, ec);
    if (ec) return "127.0.0.1";
    const auto local = probe.local_endpoint(ec);
    if (ec || local.address().is_unspecified()) return "127.0.0.1";
    return local.address().to_string();
}

int find_free_port(int start) {
    asio::io_context context;
    for (int port = start; port < start + PORT_CANDIDATES; ++port) {
        // Past 65535 the cast to unsigned short would wrap to port 0, which binds to any free port
        // and would look like success. From 65400, the search ends after 136 ports.
        if (port > 65535) break;
        if (can_bind(context, port)) return port;
    }
    throw NoFreePort();
}

std::string first_address(const std::vector<LanAddress>& ranked, std::string_view preferred,
                          const std::string& detected) {
    if (ranked.empty()) return detected;
    for (const auto& candidate : ranked) {
        // The empty check keeps an unset preference from matching an address without an interface
        // name. An interface with several addresses gives its best-ranked one, and a preference
        // that matches nothing falls through to the best overall.
        if (!preferred.empty() && (candidate.address == preferred || candidate.interface_name == preferred))
            return candidate.address;
    }
    return ranked.front().address;
}

void detect_network(Config& config) {
    const std::string detected = get_lan_ip();
    config.lan_addresses = rank_lan_addresses(platform::interface_list(), detected);
    const char* preferred = std::getenv("RAZOREZI_ADDRESS");
    config.lan_ip = first_address(config.lan_addresses, preferred != nullptr ? preferred : "", detected);
    config.http_port = find_free_port(8080);
    // The search starts one higher because the HTTP port is free again after its probe and would
    // be found twice. If 8080 is taken, HTTP gets 8081 and the hub 8082, when both are free.
    config.ws_port = find_free_port(config.http_port + 1);
}

}  // namespace razorezi
