/*
 * Sends requests built in memory through answer_request and checks the status, headers and text of
 * the reply as well as the effects on the share and on the recorded events. The fixture's answer
 * turns the request's body into a stream, runs the dispatch as a coroutine on a loop of its own
 * and returns the finished Response. The share, the shown address and the other services last for
 * a whole test, so a later request sees what an earlier one changed. The last test asks the route
 * table directly.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include "../share/temp_share.hpp"
#include "http/dispatch.hpp"
#include "access/pin_throttle.hpp"
#include "board/post_rate.hpp"
#include "board/text_board.hpp"
#include "access/sessions.hpp"
#include "net/memory_budgets.hpp"
#include "net/client_ledger.hpp"
#include "net/fair_workers.hpp"
#include "net/server_names.hpp"
#include "http/routes.hpp"
#include "notify/refresh_events.hpp"
#include "archive/archive_budget.hpp"
#include "images/thumbnailer.hpp"

namespace razorezi {
namespace {

using testing::TempShare;

// A request as the connection hands it over, without a socket.
Request get(const std::string& target, std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
    // No Host field is set unless the caller gives one, and the dispatch serves such requests; the
    // tests about host names add it themselves.
    Request request;
    request.method = "GET";
    request.target = target;
    for (const auto& [name, value] : headers) request.fields.set(name, value);
    return request;
}

Request post(const std::string& target, std::string body) {
    Request request = get(target);
    request.method = "POST";
    request.body = std::move(body);
    return request;
}

// A body held in memory, handed out in the sizes asked for.
class TextBody final : public BodyStream {
public:
    explicit TextBody(std::string text) : text_(std::move(text)) {}
    boost::asio::awaitable<std::size_t> read_some(char* dest, std::size_t size) override {
        // Once everything is taken the count is 0, which marks the end of the body. taken_ never
        // passes the size, so the subtraction cannot wrap.
        const std::size_t count = std::min(size, text_.size() - taken_);
        std::memcpy(dest, text_.data() + taken_, count);
        taken_ += count;
        co_return count;
    }

private:
    std::string text_;
    std::size_t taken_ = 0;
};

// Keeps the events handed over, in order.
struct RecordedEvents final : RefreshSink {
    // Both kinds of call go into one list, so a test sees their order but not which of the two was
    // used.
    void announce_refresh(std::string_view message) override { events.emplace_back(message); }
    void send_event(std::string_view message) override { events.emplace_back(message); }
    std::vector<std::string> events;
};

class EndpointsTest : public ::testing::Test {
protected:
    EndpointsTest() {
        // The file's ten bytes are the total that the range tests count on.
        tmp.file("share/docs/a.txt", "0123456789");
        tmp.file("outside/secret.txt", "secret");
        // The link lies in the share but leads to the folder beside it, for the tests of paths
        // that leave the share.
        tmp.link("share/out", "../outside");
    }

    // The reply the server's dispatch gives, run to its end on a loop of its own.
    Response answer(Request request) {
        boost::asio::io_context loop;
        // The body arrives as it would from a socket; dispatch reads it.
        request.content_length = request.body.size();
        TextBody body(std::exchange(request.body, {}));
        std::optional<Response> reply;
        std::exception_ptr failure;
        // The request and the body stream are locals of this function, so the loop must run to its
        // end before it returns.
        boost::asio::co_spawn(loop, answer_request(request, body, services), [&](std::exception_ptr error, Response response) {
            // The exception is kept and thrown again after the loop, so that it reaches the test
            // that asked.
            failure = error;
            if (!error) reply = std::move(response);
        });
        loop.run();
        // This comes before the reply is used, because after a failure the optional is empty.
        if (failure) std::rethrow_exception(failure);
        return std::move(*reply);
    }

    TempShare tmp;
    PinThrottle throttle;
    ArchiveBudget budget;
    Thumbnailer thumbnailer;
    RecordedEvents refresh;
    TextBoard board;
    PostRate post_rate;
    FairWorkers workers{1, 64};
    FairWorkers pictures{1, 64};
    FairWorkers archives{1, 64};
    MemoryBudgets memory;
    ClientLedger ledger{64};
    ServerNames names{"laptop", [] { return std::vector<std::string>{"192.168.1.20"}; }};
    // The services get this same object, so a change made through the pointer reaches them without
    // building them anew.
    std::shared_ptr<ShownAddress> shown =
        std::make_shared<ShownAddress>(SiteAddress{"http://127.0.0.1:1", "ws://127.0.0.1:2", {{"IP", "127.0.0.1"}}});
    // This is built from the members above and so has to be declared after them.
    EndpointServices services{std::make_shared<const Share>(tmp.open()),
                              SiteSettings{"4321", shown},
                              throttle,
                              budget,
                              thumbnailer,
                              refresh,
                              workers,
                              pictures,
                              archives,
                              memory,
                              ledger,
                              names,
                              nullptr,
                              board,
                              post_rate,
                              std::make_shared<Sessions>()};
};

TEST_F(EndpointsTest, ADownloadIsAFileRangeOfTheWholeFileOrTheAskedPart) {
    // The encoded slash is decoded before the file is looked up, so this names docs/a.txt.
    const Response whole = answer(get("/dl/docs%2Fa.txt"));
    ASSERT_EQ(whole.status, 200u);
    ASSERT_NE(whole.file(), nullptr);
    EXPECT_EQ(whole.file()->offset, 0);
    EXPECT_EQ(whole.file()->count, 10u);
    EXPECT_EQ(*whole.header("Content-Length"), "10");

    // Both ends of a range are included: bytes 2 to 4 are three bytes from offset 2.
    const Response part = answer(get("/dl/docs%2Fa.txt", {{"Range", "bytes=2-4"}}));
    ASSERT_EQ(part.status, 206u);
    EXPECT_EQ(part.file()->offset, 2);
    EXPECT_EQ(part.file()->count, 3u);
    EXPECT_EQ(*part.header("Content-Range"), "bytes 2-4/10");

    // The range starts past the end of a ten-byte file, so no part of it can be sent.
    EXPECT_EQ(answer(get("/dl/docs%2Fa.txt", {{"Range", "bytes=50-"}})).status, 416u);
}

TEST_F(EndpointsTest, PathsThatNameNothingGetEachEndpointsOwnReply) {
    struct Case {
        const char* target;
        unsigned status;
        const char* body;
    };
    // For /dl, a link that leads out, a missing name and a folder get the same reply, so it does
    // not tell which of them was met. /thumb answers the same kind of path with 404.
    const Case cases[] = {
        {"/dl/out%2Fsecret.txt", 403, R"({"error": "Access denied or file not found"})"},
        {"/dl/missing", 403, R"({"error": "Access denied or file not found"})"},
        {"/dl/docs", 403, R"({"error": "Access denied or file not found"})"},
        {"/thumb/out%2Fsecret.txt", 404, R"({"error": "Not found"})"},
        {"/nowhere", 404, R"({"error": "Not found"})"},
    };
    for (const auto& [target, status, body] : cases) {
        const Response response = answer(get(target));
        EXPECT_EQ(response.status, status) << target;
        ASSERT_NE(response.text(), nullptr) << target;
        EXPECT_EQ(*response.text(), body) << target;
    }
}

TEST_F(EndpointsTest, TheListingIsTheShareWhenThePathLeadsOut) {
    const Response inside = answer(get("/api/files?path=docs"));
    const auto files = boost::json::parse(*inside.text()).at("files").as_array();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].at("path").as_string(), "docs/a.txt");
    const Response out = answer(get("/api/files?path=out"));
    // The link exists but leads out of the share, so the reply is the same text as a listing
    // without a path.
    EXPECT_EQ(*out.text(), *answer(get("/api/files")).text());
}

TEST_F(EndpointsTest, ADeleteWithTheRunsPinRemovesAndAnnouncesItOnlyThen) {
    // A wrong PIN must leave the file in place and the event list empty.
    const Response wrong = answer(post("/delete", R"({"filename": "docs/a.txt", "pin": "1234"})"));
    EXPECT_EQ(wrong.status, 403u);
    EXPECT_TRUE(refresh.events.empty());
    EXPECT_TRUE(std::filesystem::exists(tmp.root() / "share/docs/a.txt"));

    const Response right = answer(post("/delete", R"({"filename": "docs/a.txt", "pin": "4321"})"));
    EXPECT_EQ(right.status, 200u);
    EXPECT_EQ(*right.text(), R"({"deleted": "docs/a.txt"})");
    EXPECT_FALSE(std::filesystem::exists(tmp.root() / "share/docs/a.txt"));
    // The whole list is compared, so a second announcement would fail as well.
    EXPECT_EQ(refresh.events, std::vector<std::string>{std::string(REFRESH_DELETE)});
}

TEST_F(EndpointsTest, DispatchRefusesOtherSitesBeforeTheBodyAndAnswersUnknownMethods) {
    Request cross = post("/delete", R"({"filename": "docs/a.txt", "pin": "4321"})");
    // The Host is one of the server's own and the PIN is right, so only the foreign Origin can be
    // the cause of the 403.
    cross.fields.set("Host", "127.0.0.1:1");
    cross.fields.set("Origin", "http://elsewhere.example");
    const Response refused = answer(cross);
    EXPECT_EQ(refused.status, 403u);
    EXPECT_EQ(*refused.text(), R"({"error": "Requests from other web sites are refused"})");
    EXPECT_TRUE(std::filesystem::exists(tmp.root() / "share/docs/a.txt"));

    // One byte over the limit is enough for the refusal.
    Request too_big = post("/delete", std::string(JSON_BODY_LIMIT + 1, ' '));
    EXPECT_EQ(answer(too_big).status, 413u);

    Request put = get("/");
    put.method = "PUT";
    EXPECT_EQ(answer(put).status, 501u);
}

TEST_F(EndpointsTest, OnlyThisServersNamesAreServedOnEveryRoute) {
    // "/nowhere" also gets 421 and not 404, so the host name is judged before it matters whether a
    // route exists.
    for (const char* target : {"/", "/api/files", "/dl/docs%2Fa.txt", "/thumb/a.png", "/api/meta", "/nowhere"}) {
        const Response refused = answer(get(target, {{"Host", "evil.example:1"}}));
        EXPECT_EQ(refused.status, 421u) << target;
        EXPECT_EQ(*refused.text(), R"({"error": "This server does not answer to that host name"})") << target;
    }
    Request rebound = post("/delete", R"({"filename": "docs/a.txt", "pin": "4321"})");
    rebound.fields.set("Host", "evil.example:1");
    // Origin and Host agree here, so comparing the two would find nothing wrong. The unknown host
    // name has to be what stops the delete.
    rebound.fields.set("Origin", "http://evil.example:1");
    EXPECT_EQ(answer(rebound).status, 421u);
    EXPECT_TRUE(std::filesystem::exists(tmp.root() / "share/docs/a.txt"));
    // These are an address from the fixture's list, its name with ".local" added, and two loopback
    // forms.
    for (const char* host : {"192.168.1.20:1", "laptop.local:1", "localhost:1", "127.0.0.1:1"})
        EXPECT_EQ(answer(get("/api/meta", {{"Host", host}})).status, 200u) << host;
}

TEST_F(EndpointsTest, ThePageCarriesTheRunsAddresses) {
    const Response page = answer(get("/"));
    ASSERT_EQ(page.status, 200u);
    ASSERT_NE(page.text(), nullptr);
    EXPECT_NE(page.text()->find("http://127.0.0.1:1"), std::string::npos);
    EXPECT_NE(page.text()->find("ws://127.0.0.1:2"), std::string::npos);
}

// The person running the share chose another of the computer's addresses:
// the page, the metadata record and the QR code follow at once.
TEST_F(EndpointsTest, AnotherChosenAddressReachesThePageTheRecordAndTheQrCode) {
    // Fetched before the change, to compare with later. Only a difference is checked; the code
    // itself is not decoded.
    const Response qr_before = answer(get("/qr"));
    shown->change({"http://192.168.77.5:1", "ws://192.168.77.5:2", {{"IP", "192.168.77.5"}}});
    const Response page = answer(get("/"));
    ASSERT_NE(page.text(), nullptr);
    EXPECT_NE(page.text()->find("const LAN_URL = 'http://192.168.77.5:1';"), std::string::npos);
    EXPECT_NE(page.text()->find("const WS_URL = 'ws://192.168.77.5:2';"), std::string::npos);
    // The old address must be gone from the whole page and not just from the constant checked
    // above.
    EXPECT_EQ(page.text()->find("127.0.0.1:1"), std::string::npos);
    const Response meta = answer(get("/api/meta"));
    ASSERT_NE(meta.text(), nullptr);
    // "access" is not among the pairs given to change; the reply adds it after them.
    EXPECT_EQ(*meta.text(), R"({"IP": "192.168.77.5", "access": "full"})");
    const Response qr_after = answer(get("/qr"));
    ASSERT_EQ(qr_after.status, 200u);
    ASSERT_NE(qr_before.text(), nullptr);
    ASSERT_NE(qr_after.text(), nullptr);
    EXPECT_NE(*qr_after.text(), *qr_before.text());
}

TEST(Routes, BodyLimitsAreSetPerRoute) {
    struct Case {
        const char* method;
        const char* path;
        BodyUse body;
    };
    const Case cases[] = {
        {"POST", "/upload", BodyUse::streamed},     {"POST", "/delete", BodyUse::bounded},
        {"POST", "/api/bulk-delete", BodyUse::bounded}, {"POST", "/dl-bulk", BodyUse::bounded},
        {"GET", "/dl-bulk", BodyUse::none},         {"GET", "/dl/x", BodyUse::none},
    };
    for (const auto& [method, path, body] : cases) {
        const auto match = find_route(method, path);
        ASSERT_TRUE(match) << path;
        EXPECT_EQ(match->route->body, body) << method << " " << path;
        // A limit is compared only for bounded routes; for the others just the way the body is
        // used is checked.
        if (body == BodyUse::bounded) {
            EXPECT_EQ(match->route->body_limit, JSON_BODY_LIMIT);
        }
    }
    // A trailing slash is not ignored everywhere: "/upload/" finds no route, while "/api/files"
    // accepts several.
    EXPECT_FALSE(find_route("POST", "/upload/"));
    EXPECT_TRUE(find_route("GET", "/api/files///"));
    // The rest of the path stays encoded, so a handler receives "%2F" and has to decode it itself.
    EXPECT_EQ(find_route("GET", "/thumb/a%2Fb.png")->rest, "a%2Fb.png");
}

}  // namespace
}  // namespace razorezi
