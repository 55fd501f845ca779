/*
 * Checks the multipart form reader, which cuts a body into file parts while it arrives and reports
 * them to a PartSink. RecordingSink turns those calls into a list of Part values that can be
 * compared. read_whole() feeds the body in one go, read_in_chunks() in random small pieces, and
 * reference_parts() applies the same cutting rules to the complete body. The table test first
 * holds both the reader and the reference to hand-written results; the random test then uses the
 * reference to judge the reader.
 */
#include "protocol/multipart_reader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace razorezi {
namespace {

using namespace std::string_literals;

// An abandoned part keeps no content: how much of it reached the sink
// before it was given up depends on how the body was cut into chunks.
struct Part {
    std::string filename;
    std::string content;
    // At most one of the two flags is set in a finished list; both false means the part is still
    // open.
    bool ended = false;
    bool abandoned = false;
    bool operator==(const Part&) const = default;
};

// GoogleTest prints a mismatch through this operator; PrintToString escapes zero and control bytes
// in the content.
std::ostream& operator<<(std::ostream& out, const Part& part) {
    return out << "{" << part.filename << ", " << testing::PrintToString(part.content) << ", "
               << (part.ended ? "ended" : part.abandoned ? "abandoned" : "open") << "}";
}

// Checks the order of calls as well as recording them: data and abandonment need an open part, and
// a new part may begin only after the last one ended. An abandoned part never counts as ended, so
// nothing may begin after it.
class RecordingSink : public PartSink {
public:
    void begin_part(const std::string& filename) override {
        // A failed ASSERT returns from the function, so the call out of order is reported but not
        // recorded.
        ASSERT_TRUE(parts.empty() || parts.back().ended) << "a part began before the last one ended";
        parts.push_back({filename, "", false});
    }
    void part_data(std::string_view bytes) override {
        ASSERT_FALSE(parts.empty() || parts.back().ended) << "data outside a part";
        parts.back().content.append(bytes);
    }
    void end_part() override { parts.back().ended = true; }
    void abandon_part() override {
        ASSERT_FALSE(parts.empty() || parts.back().ended) << "abandoned outside a part";
        parts.back().content.clear();
        parts.back().abandoned = true;
    }

    std::vector<Part> parts;
};

std::vector<Part> read_whole(std::string_view boundary, std::string_view body) {
    RecordingSink sink;
    MultipartReader reader(boundary, sink);
    reader.feed(body);
    // Tells the reader that no more bytes will come; a part still open at this point is abandoned.
    reader.finish();
    return sink.parts;
}

std::vector<Part> read_in_chunks(std::string_view boundary, std::string_view body, std::mt19937& random) {
    RecordingSink sink;
    MultipartReader reader(boundary, sink);
    // Sizes of 0 to 9 bytes cut delimiters, line ends and heads at arbitrary places and include
    // empty chunks, which the reader must accept. An empty chunk removes nothing from the body,
    // and the loop simply draws again.
    std::uniform_int_distribution<std::size_t> size(0, 9);
    while (!body.empty()) {
        const std::size_t take = std::min(body.size(), size(random));
        if (random() % 2 == 0) {
            reader.feed(body.substr(0, take));
        } else {  // as a socket read: room for more than arrives
            // Asks for up to 9 bytes more than it fills; take() then says how many were really
            // written, so the unused rest must not be read as body.
            std::memcpy(reader.room(take + size(random)), body.data(), take);
            reader.take(take);
        }
        body.remove_prefix(take);
    }
    reader.finish();
    return sink.parts;
}

// The cutting rules applied to the whole body at once, written as plainly as
// they read, to check the streaming reader against.
std::vector<Part> reference_parts(const std::string& boundary, const std::string& body) {
    const std::string delimiter = "--" + boundary;
    std::vector<std::string> pieces;
    // Cuts at each delimiter and goes on searching behind it, so matches don't overlap and there
    // is one more piece than there are delimiters: "p--XyZa--XyZb" gives p, a and b.
    std::size_t from = 0;
    for (;;) {
        const auto at = body.find(delimiter, from);
        pieces.push_back(body.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + delimiter.size();
    }
    std::vector<Part> parts;
    // Piece 0 is what stands before the first delimiter and is never a part.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        const auto first = piece.find_first_not_of(" \t\r\n\v\f");
        const std::string trimmed =
            first == std::string::npos ? "" : piece.substr(first, piece.find_last_not_of(" \t\r\n\v\f") - first + 1);
        // A closing "--" is skipped and does not end the loop, so a part that follows it still
        // counts.
        if (trimmed.empty() || trimmed == "--") continue;
        const auto blank = piece.find("\r\n\r\n");
        if (blank == std::string::npos) continue;
        std::string content = piece.substr(blank + 4);
        // Just one CR LF is taken off, the one that belongs to the delimiter line. Content
        // "line\r\n" is followed by a second pair in the body and so keeps its own.
        if (content.ends_with("\r\n")) content.resize(content.size() - 2);
        const auto name = part_filename(piece.substr(0, blank));
        // The last piece runs to the end of the body with nothing to show that it is complete, so
        // a file there is abandoned.
        const bool closed = i + 1 < pieces.size();  // a delimiter follows
        if (name) parts.push_back(closed ? Part{*name, content, true, false} : Part{*name, "", false, true});
    }
    return parts;
}

// Ends with the CR LF that precedes the next delimiter, but not with the delimiter itself; the
// caller has to append one for the part to be complete.
std::string file_part(const std::string& boundary, const std::string& name, const std::string& content) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

TEST(MultipartBoundary, TakesTheRestOfTheValueTrimmed) {
    // Everything after the first "boundary=" is kept apart from surrounding white space. Quotes
    // and later parameters therefore become part of the boundary, and the name is matched with its
    // exact case.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"multipart/form-data; boundary=\"abc\"", "\"abc\""},
        {"multipart/form-data; boundary=abc; charset=utf-8", "abc; charset=utf-8"},
        {"multipart/form-data; boundary= \tabc \r\n", "abc"},
        {"multipart/form-data; boundary=a boundary=b", "a boundary=b"},
        {"multipart/form-data; boundary=", std::nullopt},
        {"multipart/form-data; boundary=  \t", std::nullopt},
        {"multipart/form-data; Boundary=abc", std::nullopt},
        {"multipart/form-data", std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(multipart_boundary(value), expected) << value;
}

TEST(PartFilename, TakesTheFirstQuotedFilename) {
    // The first filename= directly followed by a quote decides. If its value is empty there is no
    // name, even when a later one has some text. A byte that is not valid UTF-8 comes back as
    // U+FFFD.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"", "a.txt"},
        {"filename=\"Trip/day 1/a.jpg\"", "Trip/day 1/a.jpg"},
        {"filename=\"a%20b\"", "a%20b"},                      // used as sent
        {"filename=\"\"; filename=\"b\"", std::nullopt},      // the first one is empty
        {"filename=x; filename=\"b\"", "b"},                  // "filename=" not followed by a quote
        {"filename*=UTF-8''a.txt", std::nullopt},
        {"name=\"field\"", std::nullopt},
        {"filename=\"unterminated", std::nullopt},
        {"filename=\"caf\xC3\xA9\xFF.txt\"", "caf\xC3\xA9\xEF\xBF\xBD.txt"},
    };
    for (const auto& [head, expected] : cases) EXPECT_EQ(part_filename(head), expected) << head;
}

TEST(MultipartReader, CutsPartsByTheRules) {
    const std::string b = "XyZ";
    struct Case {
        const char* what;
        std::string body;
        std::vector<Part> expected;
    };
    const Case cases[] = {
        {"two files and a text field",
         "preamble\r\n" + file_part(b, "a.txt", "hello") +
             "--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nfield\r\n" + file_part(b, "b/c.txt", "") +
             "--XyZ--\r\n",
         {{"a.txt", "hello", true}, {"b/c.txt", "", true}}},
        {"content ending in CR LF keeps it", file_part(b, "a", "line\r\n") + "--XyZ--", {{"a", "line\r\n", true}}},
        {"only one CR LF is removed", file_part(b, "a", "\r\n\r\n") + "--XyZ--", {{"a", "\r\n\r\n", true}}},
        {"no CR LF before the delimiter: nothing removed",
         "--XyZ\r\nfilename=\"a\"\r\n\r\nabc--XyZ--",
         {{"a", "abc", true}}},
        {"the delimiter inside content cuts it",
         file_part(b, "a", "one--XyZtwo") + "--XyZ--",
         {{"a", "one", true}}},
        {"near-delimiters inside content stay",
         file_part(b, "a", "-XyZ --Xy Z --xyz\r\n--XY") + "--XyZ--",
         {{"a", "-XyZ --Xy Z --xyz\r\n--XY", true}}},
        {"a head without a blank line is skipped",
         "--XyZ\r\nfilename=\"a\"\r\nno blank line\r\n" + file_part(b, "b", "B") + "--XyZ--",
         {{"b", "B", true}}},
        {"a file field left empty is skipped",
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\"\r\n\r\n\r\n--XyZ--",
         {}},
        {"body cut short mid-content: the cut part is abandoned",
         file_part(b, "a", "whole") + "--XyZ\r\nfilename=\"b\"\r\n\r\npart",
         {{"a", "whole", true}, {"b", "", false, true}}},
        {"body cut short long after the head",
         "--XyZ\r\nfilename=\"a\"\r\n\r\n" + std::string(10000, 'x'), {{"a", "", false, true}}},
        {"body cut short right after the head", "--XyZ\r\nfilename=\"a\"\r\n\r\n", {{"a", "", false, true}}},
        {"body cut short inside the head", "--XyZ\r\nfilename=\"a\"\r\n", {}},
        {"a body ending right after a part's delimiter keeps the part",
         file_part(b, "a", "A") + "--XyZ", {{"a", "A", true}}},
        {"a part after the closing delimiter is still a part",
         file_part(b, "a", "A") + "--XyZ--\r\nfilename=\"late\"\r\n\r\nL\r\n--XyZ",
         {{"a", "A", true}, {"late", "L", true}}},
        {"no delimiter at all", "filename=\"a\"\r\n\r\ncontent", {}},
        {"binary content with NUL bytes",
         file_part(b, "bin", "\0\xFF\r\0\n-"s) + "--XyZ--",
         {{"bin", "\0\xFF\r\0\n-"s, true}}},
    };
    // Holding the reference to the same table shows that it follows the rules before the random
    // test relies on it.
    for (const auto& c : cases) {
        EXPECT_EQ(read_whole(b, c.body), c.expected) << c.what;
        EXPECT_EQ(reference_parts(b, c.body), c.expected) << "reference: " << c.what;
    }
}

TEST(MultipartReader, QuotedBoundaryMatchesNothing) {
    // With the quotes kept in the boundary, the delimiter searched for is --"abc", which this body
    // does not contain.
    const std::string body = file_part("abc", "a.txt", "x") + "--abc--\r\n";
    EXPECT_TRUE(read_whole("\"abc\"", body).empty());
    EXPECT_EQ(read_whole("abc", body).size(), 1u);
}

TEST(MultipartReader, SkipsAHeadThatNeverEnds) {
    // The head passes the limit before its blank line arrives. The blank line and "lost" that
    // follow are skipped with it, and reading resumes at the next delimiter.
    const std::string endless = "--XyZ\r\nfilename=\"huge\"" + std::string(MultipartReader::HEAD_LIMIT + 10, 'h');
    const std::string body = endless + "\r\n\r\nlost\r\n" + file_part("XyZ", "kept", "K") + "--XyZ--";
    const std::vector<Part> expected = {{"kept", "K", true}};
    EXPECT_EQ(read_whole("XyZ", body), expected);
    std::mt19937 random(1);
    EXPECT_EQ(read_in_chunks("XyZ", body, random), expected);
}

TEST(MultipartReader, KeepsABrowsersLongestHeadAndSkipsOnePastTheLimit) {
    // A relative path as long as any system allows, in a head as a browser writes it.
    const std::string path = std::string(4000, 'p') + "/photo.jpg";
    const std::string longest = "--XyZ\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" + path +
                                "\"\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\n";
    EXPECT_EQ(read_whole("XyZ", longest + "--XyZ--"), (std::vector<Part>{{path, "JPEG", true}}));
    // This head does end properly, but the padding alone is as long as the limit and the rest
    // takes it over, so the part is dropped all the same.
    const std::string padded = "--XyZ\r\nfilename=\"big\"\r\nX-Pad: " + std::string(MultipartReader::HEAD_LIMIT, 'x') +
                               "\r\n\r\nlost\r\n" + file_part("XyZ", "kept", "K") + "--XyZ--";
    EXPECT_EQ(read_whole("XyZ", padded), (std::vector<Part>{{"kept", "K", true}}));
}

TEST(MultipartReader, TellsTheHeadBytesItHoldsAndEachNewHead) {
    RecordingSink sink;
    MultipartReader reader("XyZ", sink);
    // The text before the delimiter is not counted; the head held is the 46 bytes after it,
    // including the leading CR LF.
    reader.feed("preamble--XyZ\r\nContent-Disposition: form-data; filename=\"a\"");
    EXPECT_EQ(reader.heads_begun(), 1u);
    EXPECT_GT(reader.head_bytes_held(), 40u);
    reader.feed("\r\n\r\ncontent");
    EXPECT_EQ(reader.head_bytes_held(), 0u);  // in the content now
    reader.feed("\r\n--XyZ\r\nfilen");
    EXPECT_EQ(reader.heads_begun(), 2u);
    // CR LF and "filen" make 2 + 5 bytes.
    EXPECT_EQ(reader.head_bytes_held(), 7u);
    // A head past the limit is skipped: nothing of it is held any longer.
    reader.feed(std::string(MultipartReader::HEAD_LIMIT + 10, 'h'));
    EXPECT_EQ(reader.head_bytes_held(), 0u);
}

// Random bodies built from fragments that provoke partial delimiters, CR LF
// pairs and heads across chunk edges: the reader fed in random small chunks
// must find exactly what the plain rules find in the whole body.
TEST(MultipartReader, ChunkedFeedingMatchesTheRulesOnTheWholeBody) {
    // The delimiter becomes "----b-b", whose start repeats itself. In "-----b-b" a match tried at
    // index 0 fails but one at index 1 succeeds, so a reader that skips too far after a near miss
    // loses it.
    const std::string boundary = "--b-b";
    const std::vector<std::string> fragments = {
        "----b-b", "--b-", "-", "b", "\r\n", "\r\n\r\n", "\r", "x", "filename=\"f1\"", "filename=\"\"",
        "filename=\"d/f2\"", "\r\nfilename=\"f3\"\r\n\r\n", "--", " ", "\0"s};
    // A fixed seed replays the same bodies and chunk sizes with a given standard library, so a
    // failure can be repeated.
    std::mt19937 random(20250131);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 3000; ++round) {
        std::string body;
        for (int i = length(random); i > 0; --i) body += fragments[pick(random)];
        const auto expected = reference_parts(boundary, body);
        // Feeding the body whole first separates a wrong rule from a mistake at a chunk edge,
        // which only the next check can show.
        ASSERT_EQ(read_whole(boundary, body), expected) << testing::PrintToString(body);
        ASSERT_EQ(read_in_chunks(boundary, body, random), expected) << testing::PrintToString(body);
    }
}

TEST(MultipartReader, LargeContentArrivesWhole) {
    std::string content;
    std::mt19937 random(7);
    // Picks from five characters without a Z, so "--Xy" turns up often but never completes the
    // delimiter.
    for (int i = 0; i < 300000; ++i) content += "-\r\nXy"[random() % 5];  // never the full delimiter
    const std::string body = file_part("XyZ", "big", content) + "--XyZ--\r\n";
    EXPECT_EQ(read_in_chunks("XyZ", body, random), (std::vector<Part>{{"big", content, true}}));
}

}  // namespace
}  // namespace razorezi
