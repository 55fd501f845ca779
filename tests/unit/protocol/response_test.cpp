/*
 * Checks the headers that replies with a body carry. A table of replies from the different helpers
 * is compared for the stated length and for the exact order of header names, and
 * add_content_length is then run alone on a bare Response.
 */
#include "protocol/response.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace razorezi {
namespace {

// Keeps the stored order and any repeats, so a header in the wrong place or set twice fails the
// comparison.
std::vector<std::string> names_of(const Response& response) {
    std::vector<std::string> names;
    for (const auto& [name, value] : response.headers) names.push_back(name);
    return names;
}

// Every reply with a body states that body's length, right after its type.
TEST(SizedReply, TakesTheContentLengthFromTheBody) {
    struct Case {
        const char* what;
        Response response;
        std::string length;
        std::vector<std::string> names;
    };
    // The file range holds null handles and yields "50", its third field, so the length comes from
    // the range itself and no file has to be open.
    const Case cases[] = {
        {"bytes", sized_reply(200, "text/plain", "four"), "4", {"Content-Type", "Content-Length"}},
        {"no bytes", sized_reply(200, "text/plain", ""), "0", {"Content-Type", "Content-Length"}},
        {"file range", sized_reply(206, "image/png", FileRange{nullptr, 100, 50, nullptr}, {{"Accept-Ranges", "bytes"}}),
         "50", {"Content-Type", "Content-Length", "Accept-Ranges"}},
        {"bytes reply", bytes_reply(std::string(1000, 'x'), "image/jpeg"), "1000",
         {"Content-Type", "Content-Length", "Cache-Control"}},
        {"JSON", error_json(400, "no"), "15",  // {"error": "no"}
         {"Content-Type", "Content-Length"}},
        {"error page", server_error(404), std::to_string(server_error(404).text()->size()),
         {"Connection", "Content-Type", "Content-Length"}},
    };
    for (const auto& c : cases) {
        // Must stop the test on null, as the next line dereferences the pointer.
        ASSERT_NE(c.response.header("Content-Length"), nullptr) << c.what;
        EXPECT_EQ(*c.response.header("Content-Length"), c.length) << c.what;
        EXPECT_EQ(names_of(c.response), c.names) << c.what;
    }
    EXPECT_EQ(*server_error(404).header("Connection"), "close");
}

TEST(AddContentLength, CountsWhatTheBodyHoldsNow) {
    Response response;
    add_content_length(response);
    EXPECT_EQ(*response.header("Content-Length"), "0");
    // Without this the earlier "0" would still be in the list when the header is looked up again.
    response.headers.clear();
    response.body = std::string("abc");
    add_content_length(response);
    EXPECT_EQ(*response.header("Content-Length"), "3");
}

}  // namespace
}  // namespace razorezi
