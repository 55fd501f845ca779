/*
 * Compares event texts and download addresses with exact strings, so key order, spacing and
 * escaping all count.
 */
#include "board/board_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace razorezi {
namespace {

TEST(BoardEvents, EventsAreJsonTextsInTheProgramsStyle) {
    const BoardEntry entry{7, "caf\u00e9 <b>", "192.168.1.23", "iPhone", 1767607000};
    EXPECT_EQ(text_added_event(entry),
              R"({"event": "text-added", "entry": {"id": 7, "text": "caf\u00e9 <b>", "from": "192.168.1.23", )"
              R"("device": "iPhone", "time": 1767607000}})");
    EXPECT_EQ(text_removed_event({9, 4}), R"({"event": "text-removed", "ids": [9, 4]})");
    EXPECT_EQ(file_sent_event({"a b.txt", 5}), R"({"event": "file-sent", "name": "a b.txt", "url": "/dl/a%20b.txt", "time": 5})");
    EXPECT_EQ(entries_json({}), R"({"entries": []})");
}

TEST(BoardEvents, DownloadAddressesEncodeEveryByteButTheUnreservedOnes) {
    // An encoded slash keeps the name within one path segment. Encoding works on UTF-8 bytes, so
    // one accented letter becomes %C3%A9; dots are unreserved, so ".." is unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain-name_1.2~x", "/dl/plain-name_1.2~x"},
        {"a/b?c#d%e&f", "/dl/a%2Fb%3Fc%23d%25e%26f"},
        {"\u00e9t\u00e9.jpg", "/dl/%C3%A9t%C3%A9.jpg"},
        {"..", "/dl/.."},
    };
    for (const auto& [name, url] : cases) EXPECT_EQ(download_url(name), url) << name;
}

}  // namespace
}  // namespace razorezi
