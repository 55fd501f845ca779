#include "notify/hub.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "notify/ws_clients.hpp"
#include "store/unique_fd.hpp"

namespace razorezi {
namespace {

TEST(RefreshEvents, AreTheExactTexts) {
    EXPECT_EQ(REFRESH_UPLOAD, R"({"event": "refresh", "reason": "upload"})");
    EXPECT_EQ(REFRESH_UPLOAD.size(), 40u);
    EXPECT_EQ(REFRESH_DELETE.size(), 40u);
    EXPECT_EQ(REFRESH_BULK_DELETE, R"({"event": "refresh", "reason": "bulk-delete"})");
    EXPECT_EQ(REFRESH_BULK_DELETE.size(), 45u);
}

// A port already taken: the hub reports it and its thread ends, and later
// broadcasts are dropped quietly. Only a loopback port is ever bound here.
TEST(StartWsThread, ReturnsWhenThePortIsTaken) {
    UniqueFd taken(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_TRUE(taken);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken.get(), 1), 0);
    socklen_t length = sizeof addr;
    ::getsockname(taken.get(), reinterpret_cast<sockaddr*>(&addr), &length);
    const int port = ntohs(addr.sin_port);

    auto ended = std::make_shared<std::promise<void>>();
    auto done = ended->get_future();
    testing::internal::CaptureStderr();
    std::thread([ended, port] {
        start_ws_thread("127.0.0.1", port);
        ended->set_value();
    }).detach();
    const bool returned = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(returned) << "the hub thread did not give up on a taken port";
    EXPECT_NE(report.find(std::to_string(port)), std::string::npos) << report;
    EXPECT_NE(WS_LOOP.load(), nullptr);
    EXPECT_TRUE(WS_CLIENTS.empty());
    ws_broadcast(REFRESH_UPLOAD);  // nothing to hand over: returns at once
}

}  // namespace
}  // namespace razorezi
