/*
 * Posts texts to a TextBoard and reads them back newest first, checking the limits on one entry,
 * on the count and on the total bytes. post returns either the stored entry or a refusal. The
 * welcome is a JSON text shared between calls until the board changes or a sent file grows too
 * old, and it is null when there is nothing to tell. Tests that depend on time hand in a
 * ManualClock.
 */
#include "board/text_board.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <string>
#include <variant>

namespace razorezi {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

struct ManualClock {
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + seconds(1'800'000'000);
    TextBoard::Clock source() {
        // The lambda points at this object, so a test's later change to now is what the board
        // reads next.
        return [this] { return now; };
    }
};

BoardEntry posted(TextBoard& board, std::string text, std::string from = "10.0.0.7") {
    auto result = board.post(std::move(text), std::move(from), "Android phone");
    EXPECT_TRUE(std::holds_alternative<BoardEntry>(result));
    // On a refusal std::get throws, which ends the test instead of letting it go on with an entry
    // that does not exist.
    return std::get<BoardEntry>(result);
}

std::vector<std::string> texts_of(const TextBoard& board) {
    std::vector<std::string> texts;
    for (const auto& entry : board.entries()) texts.push_back(entry.text);
    return texts;
}

TEST(TextBoard, EntriesComeNewestFirstWithSenderDeviceTimeAndGrowingIds) {
    ManualClock clock;
    TextBoard board({}, clock.source());
    const BoardEntry first = posted(board, "hello", "192.168.1.23");
    clock.now += seconds(5);
    const BoardEntry second = posted(board, "world");
    EXPECT_LT(first.id, second.id);
    EXPECT_EQ(texts_of(board), (std::vector<std::string>{"world", "hello"}));
    // Index 0 is the newest entry, so its time is the one five seconds later.
    const auto entries = board.entries();
    EXPECT_EQ(entries[1].from, "192.168.1.23");
    EXPECT_EQ(entries[1].device, "Android phone");
    EXPECT_EQ(entries[1].time, 1'800'000'000);
    EXPECT_EQ(entries[0].time, 1'800'000'005);
}

TEST(TextBoard, RefusesEmptyOverlongAndNonUtf8TextsAndKeepsNothingOfThem) {
    TextBoard board;
    // 64 * 1024 = 65,536 bytes are accepted; the case with one more byte is refused.
    const std::string at_limit(64 * 1024, 'a');
    struct Case {
        std::string text;
        std::optional<PostRefusal> refusal;
    };
    const std::vector<Case> cases = {
        {"", PostRefusal::empty},
        {at_limit, std::nullopt},
        {at_limit + "a", PostRefusal::too_long},
        {std::string("caf\xC3", 4), PostRefusal::not_utf8},     // cut off
        {std::string("\xC0\xAF", 2), PostRefusal::not_utf8},    // overlong "/"
        {std::string("\xED\xA0\x80", 3), PostRefusal::not_utf8},  // a surrogate
        {std::string("\xFF", 1), PostRefusal::not_utf8},
        {"\u00e9t\u00e9 \U0001F600", std::nullopt},
    };
    std::size_t kept = 0;
    for (const auto& c : cases) {
        auto result = board.post(c.text, "10.0.0.1", "");
        if (c.refusal) {
            // This has to stop the test, because std::get on the wrong alternative would throw.
            ASSERT_TRUE(std::holds_alternative<PostRefusal>(result)) << c.text.size();
            EXPECT_EQ(std::get<PostRefusal>(result), *c.refusal);
        } else {
            EXPECT_TRUE(std::holds_alternative<BoardEntry>(result)) << c.text;
            ++kept;
        }
    }
    // Only accepted texts were counted, so equal sizes mean that the refused ones left no entry.
    EXPECT_EQ(board.entries().size(), kept);
}

TEST(TextBoard, TheEntryPastTheCountDropsTheOldest) {
    TextBoard board;
    // One post more than the default 200 entries, so "text 1" is gone and "text 2" is the oldest
    // left.
    for (int n = 1; n <= 201; ++n) posted(board, "text " + std::to_string(n));
    const auto entries = board.entries();
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries.front().text, "text 201");
    EXPECT_EQ(entries.back().text, "text 2");
}

TEST(TextBoard, BytesBeyondTheTotalDropTheOldestEntries) {
    TextBoard board(BoardLimits{.max_entry_bytes = 100, .max_entries = 200, .max_total_bytes = 250});
    // Three texts of 100 bytes make 300, over the 250 allowed. Dropping the oldest is enough and
    // leaves 200.
    for (const char c : std::string("abc")) posted(board, std::string(100, c));
    EXPECT_EQ(board.total_bytes(), 200u);
    EXPECT_EQ(texts_of(board), (std::vector<std::string>{std::string(100, 'c'), std::string(100, 'b')}));
}

TEST(TextBoard, RemoveAndClearTakeEntriesAwayAndSayWhich) {
    TextBoard board;
    const BoardEntry a = posted(board, "a");
    const BoardEntry b = posted(board, "b");
    const BoardEntry c = posted(board, "c");
    EXPECT_TRUE(board.remove(b.id));
    EXPECT_FALSE(board.remove(b.id));
    EXPECT_FALSE(board.remove(9999));
    EXPECT_EQ(texts_of(board), (std::vector<std::string>{"c", "a"}));
    // The ids come newest first, and b is not among them because it was removed before.
    EXPECT_EQ(board.clear(), (std::vector<std::uint64_t>{c.id, a.id}));
    EXPECT_TRUE(board.entries().empty());
    EXPECT_EQ(board.total_bytes(), 0u);
    // Clearing the board does not restart the numbering, so an old id cannot come to mean a new
    // entry.
    EXPECT_GT(posted(board, "d").id, c.id);  // ids are never given twice
}

TEST(TextBoard, TheWelcomeHoldsEntriesAndSentFilesAndFollowsChanges) {
    ManualClock clock;
    TextBoard board({}, clock.source());
    EXPECT_EQ(board.welcome(), nullptr);

    posted(board, "<img src=x onerror=alert(1)>");
    const auto first = board.welcome();
    ASSERT_NE(first, nullptr);
    // This compares pointers and not texts: a second call must hand out the very same object.
    EXPECT_EQ(board.welcome(), first);  // shared until the board changes
    const auto parsed = boost::json::parse(*first).as_object();
    EXPECT_EQ(parsed.at("event"), "text-board");
    // The markup comes back unchanged, so the board passes texts on as posted and leaves their
    // display to the reader.
    EXPECT_EQ(parsed.at("entries").as_array().at(0).at("text"), "<img src=x onerror=alert(1)>");

    board.record_sent_file("20270105_101500_photo one.jpg");
    const auto second = board.welcome();
    // Recording a file counts as a change, so the shared text must be replaced.
    ASSERT_NE(second, first);
    const auto sent = boost::json::parse(*second).at("sent").as_array();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.at(0).at("name"), "20270105_101500_photo one.jpg");
    EXPECT_EQ(sent.at(0).at("url"), "/dl/20270105_101500_photo%20one.jpg");
}

TEST(TextBoard, ASentFileIsOfferedToLatePagesForTenMinutesOnly) {
    ManualClock clock;
    TextBoard board({}, clock.source());
    board.record_sent_file("a.txt");
    clock.now += minutes(9) + seconds(59);
    EXPECT_EQ(board.recent_sent_files().size(), 1u);
    EXPECT_NE(board.welcome(), nullptr);
    // At exactly ten minutes the file is no longer offered. Nothing was posted or removed in
    // between, so the welcome has to take the clock into account and not only changes to the
    // board.
    clock.now += seconds(1);
    EXPECT_TRUE(board.recent_sent_files().empty());
    EXPECT_EQ(board.welcome(), nullptr);
}

TEST(Utf8Validity, AcceptsUtf8AndRefusesEveryBrokenForm) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("plain \u00e9 \u4e2d \U0001F600"));
    // These are the first two of the three bytes of U+4E2D, which is accepted whole above.
    EXPECT_FALSE(is_valid_utf8(std::string("\xE4\xB8", 2)));
    EXPECT_FALSE(is_valid_utf8(std::string("\xF4\x90\x80\x80", 4)));  // past U+10FFFF
    // 0x80 is a continuation byte with no lead byte before it.
    EXPECT_FALSE(is_valid_utf8(std::string("a\x80", 2)));
}

}  // namespace
}  // namespace razorezi
