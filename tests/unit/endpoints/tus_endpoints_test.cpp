// The resumable-upload endpoints through the server's dispatch, with the
// uploads' clock in the test's hand.
#include <gtest/gtest.h>

#include "access/sessions.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../share/temp_share.hpp"
#include "archive/archive_budget.hpp"
#include "http/dispatch.hpp"
#include "access/pin_throttle.hpp"
#include "board/post_rate.hpp"
#include "board/text_board.hpp"
#include "uploads/tus/tus_uploads.hpp"
#include "images/thumbnailer.hpp"
#include "net/memory_budgets.hpp"
#include "net/client_ledger.hpp"
#include "net/fair_workers.hpp"
#include "net/server_names.hpp"
#include "notify/refresh_events.hpp"
#include "share/staging_folder.hpp"

namespace razorezi {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using std::chrono::hours;
using std::chrono::seconds;

// A whole number of seconds, because the HTTP dates compared below carry no fractions of one.
const UploadTime T0 = UploadTime{} + seconds(1'750'000'000);

// Serves a request body from memory without ever suspending. Once the text is used up, read_some
// returns 0.
class TextBody final : public BodyStream {
public:
    explicit TextBody(std::string text) : text_(std::move(text)) {}
    boost::asio::awaitable<std::size_t> read_some(char* dest, std::size_t size) override {
        // Clamped to what is left, so the copy stays inside the text: "hello " read through a
        // 4-byte buffer gives 4 bytes, then 2, then 0.
        const std::size_t count = std::min(size, text_.size() - taken_);
        std::memcpy(dest, text_.data() + taken_, count);
        taken_ += count;
        co_return count;
    }

private:
    std::string text_;
    std::size_t taken_ = 0;
};

// Both kinds of message go into one list in call order, so comparing the list with a single
// expected event also proves that nothing else was sent.
struct RecordedEvents final : RefreshSink {
    void announce_refresh(std::string_view message) override { events.emplace_back(message); }
    void send_event(std::string_view message) override { events.emplace_back(message); }
    std::vector<std::string> events;
};

// A missing header reads as an empty string, so callers can compare without a null check but
// cannot tell absent from empty.
std::string header_of(const Response& response, std::string_view name) {
    const std::string* value = response.header(name);
    return value ? *value : "";
}

// GoogleTest builds a new fixture for each test, so the temporary share, the clock and the
// recorded events start afresh. The members form a chain: the share is opened in the temporary
// folder, the uploads on the share, and the services are put together from these and the rest.
class TusEndpoints : public ::testing::Test {
protected:
    // Runs one request through answer_request to its end and returns the reply. The request and
    // the body stream are locals that the coroutine uses while it runs, so the loop has to finish
    // before this returns.
    Response send(const std::string& method, const std::string& target,
                  std::vector<std::pair<std::string, std::string>> headers, std::string body = {}) {
        Request request;
        request.method = method;
        request.target = target;
        request.peer = "10.0.0.7:5000";
        request.fields.set("Host", "127.0.0.1:1");
        // Goes with every request, including those to targets that have nothing to do with
        // uploads. Whether the reply repeats it is therefore the dispatch's decision.
        request.fields.set("Tus-Resumable", "1.0.0");
        for (const auto& [name, value] : headers) request.fields.set(name, value);
        // Taken before the next line moves the body away; the other way round it would measure a
        // moved-from string.
        request.content_length = body.size();
        TextBody stream(std::move(body));
        boost::asio::io_context loop;
        std::optional<Response> reply;
        std::exception_ptr failure;
        boost::asio::co_spawn(loop, answer_request(request, stream, services),
                              [&](std::exception_ptr error, Response response) {
                                  failure = error;
                                  if (!error) reply = std::move(response);
                              });
        // Returns once the coroutine has finished and its handler has run, so either the failure
        // or the reply is set from here on.
        loop.run();
        // Must come before the reply is dereferenced, since after an exception the optional is
        // still empty.
        if (failure) std::rethrow_exception(failure);
        return std::move(*reply);
    }
    // Returns the Location of the new upload, which the tests use unchanged as the target of later
    // requests. A status other than 201 marks the test as failed but does not stop it, as
    // ASSERT_EQ cannot be used in a function that returns a value.
    std::string create(const std::string& length, const std::string& metadata = "filename YS50eHQ=") {
        const Response made = send("POST", "/api/tus/", {{"Upload-Length", length}, {"Upload-Metadata", metadata}});
        EXPECT_EQ(made.status, 201u);
        return header_of(made, "Location");
    }
    Response patch(const std::string& location, const std::string& offset, std::string body) {
        return send("PATCH", location,
                    {{"Upload-Offset", offset}, {"Content-Type", "application/offset+octet-stream"}},
                    std::move(body));
    }
    // The part after the last slash is the name in the staging folder: "/api/tus/abc" gives the
    // entry "abc".
    fs::path staged(const std::string& location) const {
        return tmp.share() / STAGING_FOLDER / location.substr(location.rfind('/') + 1);
    }

    testing::TempShare tmp;
    std::shared_ptr<const Share> share = std::make_shared<const Share>(tmp.open());
    // The uploads read this through the lambda below, so assigning to it moves their time at once.
    // It has to stay declared before them.
    UploadTime now = T0;
    // A failed open throws, so the test fails with the described error instead of running on
    // without uploads.
    std::shared_ptr<TusUploads> uploads = [this] {
        auto opened = TusUploads::open(share, UploadLimits{}, [this] { return now; });
        if (!opened) throw std::runtime_error(describe(opened.error()));
        return std::move(*opened);
    }();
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
    ServerNames names{"laptop", [] { return std::vector<std::string>{}; }};
    std::shared_ptr<ShownAddress> shown =
        std::make_shared<ShownAddress>(SiteAddress{"http://127.0.0.1:1", "ws://127.0.0.1:2", {}});
    // Stays last: members are initialised in declaration order, and this initialiser uses nearly
    // all of those above.
    EndpointServices services{share,    SiteSettings{"4321", shown}, throttle, budget, thumbnailer, refresh, workers,
                              pictures, archives, memory, ledger, names, uploads, board, post_rate,
                              std::make_shared<Sessions>()};
};

TEST_F(TusEndpoints, AnUploadIsCreatedWrittenAndStoredWithOneRefresh) {
    const std::string location = create("11");
    EXPECT_EQ(location.size(), std::string("/api/tus/").size() + 32);
    const Response first = patch(location, "0", "hello ");
    EXPECT_EQ(first.status, 204u);
    EXPECT_EQ(header_of(first, "Upload-Offset"), "6");
    // Only 6 of the 11 bytes are in, and an unfinished upload must not make clients refresh.
    EXPECT_TRUE(refresh.events.empty());
    const Response status = send("HEAD", location, {});
    EXPECT_EQ(header_of(status, "Upload-Offset"), "6");
    EXPECT_EQ(header_of(status, "Upload-Length"), "11");
    EXPECT_EQ(status.text(), nullptr);
    // Offset 6 plus 5 bytes reaches the declared 11, which completes the upload within this
    // request.
    EXPECT_EQ(patch(location, "6", "world").status, 204u);
    EXPECT_EQ(refresh.events, std::vector<std::string>{std::string(REFRESH_UPLOAD)});
    // The stored name starts with a stamp of the uploads' clock, which this test leaves at T0, so
    // the full name is predictable.
    const fs::path stored = tmp.share() / (upload_time_stamp_at(T0) + "a.txt");
    std::ifstream in(stored, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello world");
    EXPECT_FALSE(fs::exists(staged(location)));
}

TEST_F(TusEndpoints, ExpiryFollowsReceivedBytesOnTheUploadsClock) {
    const std::string location = create("10");
    EXPECT_EQ(header_of(send("HEAD", location, {}), "Upload-Expires"),
              http_date_of(UploadClock::to_time_t(T0 + NEVER_FED_EXPIRY))) << "nothing received yet";
    now = T0 + minutes(1);
    EXPECT_EQ(patch(location, "0", "abc").status, 204u);
    // The moment the last bytes arrived; the expected expiry dates from here on count from it.
    const UploadTime fed = T0 + minutes(1);
    EXPECT_EQ(header_of(send("HEAD", location, {}), "Upload-Expires"),
              http_date_of(UploadClock::to_time_t(fed + hours(24))));
    // If the empty request renewed the upload, the date would move to fed + 44 hours; it has to
    // stay at fed + 24.
    now = fed + hours(20);
    const Response empty = patch(location, "3", "");
    EXPECT_EQ(empty.status, 204u);
    EXPECT_EQ(header_of(empty, "Upload-Expires"), http_date_of(UploadClock::to_time_t(fed + hours(24))))
        << "a request without bytes renews nothing";
    // The limit itself is already too late: one second before it the upload answers 200, exactly
    // on it 404.
    now = fed + hours(24) - seconds(1);
    EXPECT_EQ(send("HEAD", location, {}).status, 200u);
    now = fed + hours(24);
    EXPECT_EQ(send("HEAD", location, {}).status, 404u) << "gone for requests before any sweep";
    EXPECT_EQ(patch(location, "3", "d").status, 404u);
    EXPECT_TRUE(fs::exists(staged(location))) << "requests leave the dropping to the sweep";
    uploads->expire();
    EXPECT_FALSE(fs::exists(staged(location)));
}

TEST_F(TusEndpoints, TheDispatchKnowsTheProtocolsMethodsOnlyWhereUploadsLive) {
    const std::string location = create("10");
    struct Case {
        const char* method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status;
        bool says_version;
    };
    const std::pair<std::string, std::string> foreign = {"Origin", "http://elsewhere.example"};
    // The first three rows use the protocol's methods on other targets and expect 501 without the
    // version header. Under the upload path even refusals carry the version: 404 where no upload
    // is named, 403 for a foreign origin. Creation also works without the trailing slash.
    const Case cases[] = {
        {"HEAD", "/", {}, 501, false},
        {"PATCH", "/upload", {}, 501, false},
        {"DELETE", "/api/files", {}, 501, false},
        {"HEAD", "/api/tus/", {}, 404, true},
        {"PATCH", location, {foreign, {"Upload-Offset", "0"}}, 403, true},
        {"DELETE", location, {foreign}, 403, true},
        {"POST", "/api/tus/", {foreign, {"Upload-Length", "1"}}, 403, true},
        {"POST", "/api/tus", {{"Upload-Length", "1"}}, 201, true},
        {"OPTIONS", "/api/tus/", {}, 204, true},
        {"OPTIONS", "/upload", {}, 200, false},
    };
    for (const auto& c : cases) {
        const Response reply = send(c.method, c.target, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
        // Compares two truth values, so a version header where none belongs fails just as a
        // missing one does.
        EXPECT_EQ(header_of(reply, "Tus-Resumable") == "1.0.0", c.says_version) << c.method << " " << c.target;
    }
    // The table sent a PATCH and a DELETE from a foreign origin to this upload; a DELETE that took
    // effect in spite of its 403 would show here.
    EXPECT_EQ(send("HEAD", location, {}).status, 200u) << "the refused requests left it alone";
}

// After close, requests for an existing upload and for a new one both get 503, not the 404 of an
// upload that is unknown or expired.
TEST_F(TusEndpoints, ClosedUploadsRefuseAndTheirFolderIsGone) {
    const std::string location = create("10");
    uploads->close();
    EXPECT_FALSE(fs::exists(tmp.share() / STAGING_FOLDER));
    EXPECT_EQ(send("HEAD", location, {}).status, 503u);
    EXPECT_EQ(send("POST", "/api/tus/", {{"Upload-Length", "1"}}).status, 503u);
}

}  // namespace
}  // namespace razorezi
