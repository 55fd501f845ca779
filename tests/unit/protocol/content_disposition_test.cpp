#include "protocol/content_disposition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace razorezi {
namespace {

TEST(AttachmentDisposition, QuotesTheFilesOwnNameAndNothingBreaksOut) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"a.jpg", "attachment; filename=\"a.jpg\""},
        // A file inside folders is named by its last component, whichever separator came before it.
        {"photos/a.jpg", "attachment; filename=\"a.jpg\""},
        {"deep/er/data file.bin", "attachment; filename=\"data file.bin\""},
        {"deep\\er/x\\b.txt", "attachment; filename=\"b.txt\""},
        {"", "attachment; filename=\"\""},
        {"say \"hi\".txt", "attachment; filename=\"say _hi_.txt\""},
        {"a\r\nSet-Cookie: x=1", "attachment; filename=\"a__Set-Cookie: x=1\""},
        {"nul\0tab\tdel\x7f"s, "attachment; filename=\"nul_tab_del_\""},
        {"trailing\\", "attachment; filename=\"\""},  // a path that ends in a separator names nothing
        {"c1\xC2\x85.txt", "attachment; filename=\"c1_.txt\""},
        // Within ISO-8859-1: its own bytes, no filename*.
        {"caf\xC3\xA9 \xC3\xBF.txt", "attachment; filename=\"caf\xE9 \xFF.txt\""},
        // Beyond it: an ASCII fallback, then the UTF-8 form.
        {"\xE6\x97\xA5\xE8\xA8\x98 \xC3\xA9.txt",
         "attachment; filename=\"__ _.txt\"; filename*=UTF-8''%E6%97%A5%E8%A8%98%20%C3%A9.txt"},
        {"d/\xF0\x9F\x98\x80\"q\"%;.txt",
         "attachment; filename=\"__q_%;.txt\"; filename*=UTF-8''%F0%9F%98%80_q_%25%3B.txt"},
        // Invalid UTF-8 counts as U+FFFD, which is beyond ISO-8859-1.
        {"x\xFF.bin", "attachment; filename=\"x_.bin\"; filename*=UTF-8''x%EF%BF%BD.bin"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(attachment_disposition(name), expected) << name;
    }
}

TEST(AttachmentDisposition, NoByteEverLeavesTheQuotedValue) {
    // Every single byte in the middle of a name: the value keeps exactly the
    // two quotes of filename="..." (plus the filename* part's none) and no
    // control byte.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string name = std::string("a") + static_cast<char>(byte) + "b";
        const std::string value = attachment_disposition(name);
        const std::string plain = value.substr(0, value.find("; filename*="));
        EXPECT_EQ(std::count(plain.begin(), plain.end(), '"'), 2) << byte;
        EXPECT_EQ(plain.back(), '"') << byte;
        for (const char c : value) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_FALSE(u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) << byte;
        }
    }
}

}  // namespace
}  // namespace razorezi
