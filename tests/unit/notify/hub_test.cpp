#include "notify/hub.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <thread>

#include "net/event_loops.hpp"
#include "net/client_ledger.hpp"
#include "net/server_names.hpp"
#include "platform/unique_file.hpp"

namespace razorezi {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

// A machine with no interface but loopback and no name of its own.
const ServerNames LOOPBACK_ONLY("", [] { return std::vector<std::string>{}; });
ClientLedger roomy(1024);

TEST(RefreshEvents, AreTheExactTexts) {
    EXPECT_EQ(REFRESH_UPLOAD, R"({"event": "refresh", "reason": "upload"})");
    EXPECT_EQ(REFRESH_UPLOAD.size(), 40u);
    EXPECT_EQ(REFRESH_DELETE.size(), 40u);
    EXPECT_EQ(REFRESH_BULK_DELETE, R"({"event": "refresh", "reason": "bulk-delete"})");
    EXPECT_EQ(REFRESH_BULK_DELETE.size(), 45u);
}

// Only a loopback port is ever bound here.
TEST(Hub, ThrowsWhenItsPortIsTaken) {
    platform::UniqueFile taken(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_TRUE(taken);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken.get(), 1), 0);
    socklen_t length = sizeof addr;
    ::getsockname(taken.get(), reinterpret_cast<sockaddr*>(&addr), &length);

    EventLoops loops(1);
    EXPECT_THROW(Hub(loops.at(0), "127.0.0.1", ntohs(addr.sin_port), LOOPBACK_ONLY, roomy), boost::system::system_error);
}

// Two clients on the hub, which shares the loops with other work: both get
// each event once, in order; one that leaves is dropped from the set.
TEST(Hub, SendsEveryEventToEveryOpenConnection) {
    EventLoops loops(2);
    auto hub = std::make_unique<Hub>(loops.at(1), "127.0.0.1", 0, LOOPBACK_ONLY, roomy);
    loops.start();

    asio::io_context client_context;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), hub->port());
    std::vector<std::unique_ptr<websocket::stream<asio::ip::tcp::socket>>> clients;
    for (int i = 0; i < 2; ++i) {
        auto client = std::make_unique<websocket::stream<asio::ip::tcp::socket>>(client_context);
        client->next_layer().connect(endpoint);
        client->handshake("127.0.0.1", "/");
        clients.push_back(std::move(client));
    }
    for (int i = 0; i < 500 && hub->client_count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(hub->client_count(), 2u);

    hub->announce_refresh(REFRESH_UPLOAD);
    hub->announce_refresh(REFRESH_BULK_DELETE);
    for (auto& client : clients) {
        for (const auto expected : {REFRESH_UPLOAD, REFRESH_BULK_DELETE}) {
            boost::beast::flat_buffer inbox;
            client->read(inbox);
            EXPECT_EQ(boost::beast::buffers_to_string(inbox.data()), expected);
        }
    }

    clients[0]->close(websocket::close_code::normal);
    for (int i = 0; i < 500 && hub->client_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(hub->client_count(), 1u);

    loops.stop();
    hub.reset();  // after its loop has stopped, as its owner does
}

// A burst of events reaches a client as the first at once and the last
// when the gap has passed, not one message per event.
TEST(Hub, PacesABurstOfEventsToTheFirstAndTheLast) {
    EventLoops loops(1);
    auto hub = std::make_unique<Hub>(loops.at(0), "127.0.0.1", 0, LOOPBACK_ONLY, roomy, nullptr, WsClients::Welcome{}, std::chrono::milliseconds(300));
    loops.start();
    asio::io_context client_context;
    websocket::stream<asio::ip::tcp::socket> client(client_context);
    client.next_layer().connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), hub->port()));
    client.handshake("127.0.0.1", "/");
    for (int i = 0; i < 500 && hub->client_count() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(hub->client_count(), 1u);

    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) hub->announce_refresh(REFRESH_UPLOAD);
    hub->announce_refresh(REFRESH_DELETE);
    std::vector<std::string> received;
    while (received.empty() || received.back() != REFRESH_DELETE) {
        boost::beast::flat_buffer inbox;
        client.read(inbox);
        received.push_back(boost::beast::buffers_to_string(inbox.data()));
    }
    // One at once, then at most one per gap (two when the loop kept up).
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LE(received.size(), 1 + static_cast<std::size_t>(took / std::chrono::milliseconds(300)));
    EXPECT_EQ(received.front(), REFRESH_UPLOAD);
    client.close(websocket::close_code::normal);
    loops.stop();
    hub.reset();
}

// A page on a rebinding domain names that domain as Host; a page on another
// site names itself as Origin: neither gets a connection, nor any event.
TEST(Hub, RefusesHandshakesForOtherNamesAndFromOtherSites) {
    EventLoops loops(1);
    auto hub = std::make_unique<Hub>(loops.at(0), "127.0.0.1", 0, LOOPBACK_ONLY, roomy);
    loops.start();
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), hub->port());
    const std::string own = "127.0.0.1:" + std::to_string(hub->port());
    struct Case {
        std::string host;
        const char* origin;
        int status;
    };
    const Case cases[] = {
        {"evil.example:" + std::to_string(hub->port()), nullptr, 421},
        {own, "http://evil.example", 403},
        {own, "null", 403},
        {own, "http://127.0.0.1:8080", 101},  // the page, served from the HTTP port
        {own, nullptr, 101},
    };
    for (const auto& [host, origin, status] : cases) {
        asio::io_context client_context;
        websocket::stream<asio::ip::tcp::socket> client(client_context);
        client.next_layer().connect(endpoint);
        client.set_option(websocket::stream_base::decorator([origin = origin](websocket::request_type& request) {
            if (origin) request.set(boost::beast::http::field::origin, origin);
        }));
        websocket::response_type reply;
        boost::system::error_code ec;
        client.handshake(reply, host, "/", ec);
        EXPECT_EQ(reply.result_int(), static_cast<unsigned>(status)) << host << " " << (origin ? origin : "");
        EXPECT_EQ(!ec, status == 101) << ec.message();
        if (status == 101) client.close(websocket::close_code::normal);
    }
    loops.stop();
    hub.reset();
}

// One address holds at most its share of connections: past it a new live
// link gets 503, and once one of its links has gone, a new one opens.
TEST(Hub, RefusesAnAddressThatHoldsItsShare) {
    EventLoops loops(1);
    ClientLedger ledger(2 * LIVE_LINK_DESCRIPTORS);
    auto hub = std::make_unique<Hub>(loops.at(0), "127.0.0.1", 0, LOOPBACK_ONLY, ledger);
    loops.start();
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), hub->port());
    const std::string host = "127.0.0.1:" + std::to_string(hub->port());
    asio::io_context client_context;
    auto open_link = [&](boost::system::error_code& ec) {
        auto client = std::make_unique<websocket::stream<asio::ip::tcp::socket>>(client_context);
        client->next_layer().connect(endpoint);
        websocket::response_type reply;
        client->handshake(reply, host, "/", ec);
        return std::make_pair(reply.result_int(), std::move(client));
    };
    boost::system::error_code ec;
    auto first = open_link(ec);
    auto second = open_link(ec);
    EXPECT_EQ(first.first, 101u);
    EXPECT_EQ(second.first, 101u);
    EXPECT_EQ(open_link(ec).first, 503u);

    first.second->close(websocket::close_code::normal);
    for (int i = 0; i < 200 && ledger.held_by("127.0.0.1") > LIVE_LINK_DESCRIPTORS; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto third = open_link(ec);
    EXPECT_EQ(third.first, 101u) << ec.message();
    loops.stop();
    hub.reset();
}

}  // namespace
}  // namespace razorezi
