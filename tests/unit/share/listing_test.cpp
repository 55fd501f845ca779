/*
 * Checks what listing a folder of the share yields: which entries appear, in what order, with
 * which members, and what is listed instead when the path asked for will not do. Each test builds
 * a real tree on disk through TempShare, opens it as a share and passes that with a relative path
 * to list_files. Tests of order and selection compare names alone, while the others look into the
 * JSON objects or their written text. The last test holds list_files_json to the text that writing
 * out list_files gives, so the two must not drift apart.
 */
#include "share/listing.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/json_writer.hpp"
#include "temp_share.hpp"

namespace razorezi {
namespace {

using testing::TempShare;

// Keeps the order of the array, which the order tests rely on. An entry without a string "name"
// makes at() or as_string() throw, which fails the test.
std::vector<std::string> names_of(const boost::json::array& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.emplace_back(file.as_object().at("name").as_string());
    return names;
}

// Opens the share anew for each listing and reduces the result to its names.
std::vector<std::string> listed(const TempShare& tmp, const std::string& rel) {
    return names_of(list_files(tmp.open(), rel));
}

TEST(ListFiles, EmptyShareGivesNoEntries) {
    TempShare tmp;
    EXPECT_TRUE(list_files(tmp.open(), "").empty());
}

TEST(ListFiles, FoldersFirstThenLowerCasedCodePointOrderDotNamesHidden) {
    TempShare tmp;
    tmp.file("share/b.txt");
    tmp.file("share/A.txt");
    tmp.folder("share/Zeta");
    tmp.folder("share/alpha");
    tmp.folder("share/.git");
    tmp.file("share/.hidden");
    // Kind outranks name: "a.txt" would come before "alpha" by name alone. Among the folders, raw
    // byte order would put "Zeta" before "alpha", since "Z" is below "a".
    EXPECT_EQ(listed(tmp, ""), (std::vector<std::string>{"alpha", "Zeta", "A.txt", "b.txt"}));
}

TEST(ListFiles, SortKeyIsTheUnicodeLowerCaseComparedByCodePoint) {
    TempShare tmp;
    // "_" (U+005F) lies between upper and lower case, so "_x" sorts before "B"
    // only once names are lower-cased; the Kelvin sign lowers to ASCII "k";
    // a capital sigma ending a word lowers to the final sigma (U+03C2), which
    // sorts before the plain one (U+03C3).
    const std::string kelvin_m = "\xE2\x84\xAA" "m";
    const std::string alpha_sigma_caps = "\xCE\x91\xCE\xA3";   // "ΑΣ" -> "ας"
    const std::string alpha_final_bang = "\xCE\xB1\xCF\x82!";  // "ας!"
    const std::string e_acute = "\xC3\x89t\xC3\xA9";            // "Été"
    for (const auto& name : {e_acute, std::string("zoo"), std::string("_x"), std::string("B"), kelvin_m,
                             alpha_final_bang, alpha_sigma_caps}) {
        tmp.file("share/" + name);
    }
    // The keys are "_x", "b", "km", "zoo", "été", "ας" and "ας!". The last two differ only in the
    // "!", so the shorter comes first; with a plain sigma in its key, the capital name would sort
    // after the other.
    EXPECT_EQ(listed(tmp, ""), (std::vector<std::string>{"_x", "B", kelvin_m, "zoo", e_acute, alpha_sigma_caps,
                                                    alpha_final_bang}));
}

TEST(ListFiles, DescriptorsCarryNineMembersInOrder) {
    TempShare tmp;
    // One byte short of 1024 * 1024: the unit is picked before rounding, so 1023.999 KB is shown
    // as "1024.0 KB" and not as "1.0 MB".
    tmp.file("share/photos/a.jpg", std::string(1048575, 'x'));
    tmp.folder("share/photos/sub");
    tmp.file("share/photos/README");
    tmp.file("share/photos/IMG.JPG", "j");
    tmp.file("share/photos/x.HEIC");
    tmp.file("share/photos/empty.txt");
    // Half a second must come out as the fraction .5 in mtime; the folder below gets a whole
    // second, written with ".0".
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tmp.share() / "photos/a.jpg").c_str(), times, 0), 0);
    times[1] = {1700000000, 0};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tmp.share() / "photos/sub").c_str(), times, 0), 0);

    const std::string json = write_json(list_files(tmp.open(), "photos"));
    // The parts stand in listing order, the folder first and then the files by lower-cased name.
    // Entries whose times are not set above stop before "mtime", as that value depends on when the
    // test runs.
    const std::string expected[] = {
        R"({"name": "sub", "path": "photos/sub", "isDir": true, "size": 0, "sizeHuman": "", "icon": "\ud83d\udcc1", )"
        R"("isImage": false, "mtime": 1700000000.0, "mime": "application/octet-stream"})",
        R"({"name": "a.jpg", "path": "photos/a.jpg", "isDir": false, "size": 1048575, "sizeHuman": "1024.0 KB", )"
        R"("icon": "\ud83d\uddbc", "isImage": true, "mtime": 1700000000.5, "mime": "image/jpeg"})",
        R"("name": "empty.txt", "path": "photos/empty.txt", "isDir": false, "size": 0, "sizeHuman": "0.0 B", )"
        R"("icon": "\ud83d\udcc4", "isImage": false, )",
        R"("name": "IMG.JPG", "path": "photos/IMG.JPG", "isDir": false, "size": 1, "sizeHuman": "1.0 B", )"
        R"("icon": "\ud83d\uddbc", "isImage": true, )",
        R"("name": "README", "path": "photos/README", "isDir": false, "size": 0, "sizeHuman": "0.0 B", )"
        R"("icon": "\ud83d\udcc4", "isImage": false, )",
        R"("name": "x.HEIC", "path": "photos/x.HEIC", "isDir": false, "size": 0, "sizeHuman": "0.0 B", )"
        R"("icon": "\ud83d\uddbc", "isImage": false, )",
    };
    std::size_t at = 0;
    for (const auto& part : expected) {
        const std::size_t found = json.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\nin " << json;
        // Searching on from the end of the last match makes the order of the parts count, within
        // an entry and between entries.
        at = found + part.size();
    }
    // The search starts at README because the folder "sub" earlier in the text carries the same
    // media type and would satisfy it.
    EXPECT_NE(json.find(R"("mime": "application/octet-stream"})", json.find("README")), std::string::npos);
}

TEST(ListFiles, PathsThatAreNotFoldersInsideTheShareListTheShare) {
    TempShare tmp;
    tmp.file("share/top.txt");
    tmp.file("share/sub/inner.txt");
    tmp.file("outside/secret.txt");
    const std::vector<std::string> root = {"sub", "top.txt"};
    // A file, a missing name, paths that climb out, an absolute path and a drive all fall back to
    // the listing of the share itself, not to an error or an empty list.
    for (const std::string rel : {"top.txt", "missing", "../outside", "..", "/etc", "C:\\", "sub/inner.txt"}) {
        EXPECT_EQ(listed(tmp, rel), root) << rel;
    }
    EXPECT_EQ(listed(tmp, "sub"), std::vector<std::string>{"inner.txt"});
    // A trailing backslash counts as a separator, so this names the same folder as "sub".
    EXPECT_EQ(listed(tmp, "sub\\"), std::vector<std::string>{"inner.txt"});
}

TEST(ListFiles, LinksAreFollowedForKindSizeAndListing) {
    TempShare tmp;
    tmp.file("share/real/deep/x.txt", "12345");
    tmp.link("share/to_folder", "real/deep");
    tmp.link("share/to_file", "real/deep/x.txt");
    // The target is made by the next line. It must exist before the listing, because a link
    // without a target would cut the listing short.
    tmp.link("share/out", "../outside");
    tmp.file("outside/o.txt");

    const auto files = list_files(tmp.open(), "");
    ASSERT_EQ(names_of(files), (std::vector<std::string>{"out", "real", "to_folder", "to_file"}));
    EXPECT_TRUE(files[2].as_object().at("isDir").as_bool());
    // Five is the length of the target's content "12345", not that of the link's own text.
    EXPECT_EQ(files[3].as_object().at("size").as_int64(), 5);

    // The link's folder is listed through its own location inside the share.
    const auto through_link = list_files(tmp.open(), "to_folder");
    ASSERT_EQ(through_link.size(), 1u);
    EXPECT_EQ(through_link[0].as_object().at("path").as_string(), "real/deep/x.txt");
    // A link out of the share is refused, so the share is listed instead.
    EXPECT_EQ(names_of(list_files(tmp.open(), "out")), names_of(files));
}

TEST(ListFiles, AnUnreadableEntryEndsTheWalk) {
    TempShare tmp;
    tmp.file("share/a.txt");
    tmp.link("share/b_dangling", "gone");
    tmp.file("share/c.txt");
    tmp.link("share/.hidden_dangling", "gone");
    // Entries are taken in name order: a.txt is kept, b_dangling cannot be examined and ends the
    // walk, so c.txt is lost. The hidden link sorts before them all but is skipped unexamined;
    // otherwise the list would be empty.
    EXPECT_EQ(listed(tmp, ""), std::vector<std::string>{"a.txt"});
}

TEST(ListFiles, BackslashesInNamesBecomeSlashesInPaths) {
    TempShare tmp;
    // On POSIX a backslash is an ordinary character, so this makes one file directly in the share
    // and no folder "a".
    tmp.file("share/a\\b.txt");
    const auto files = list_files(tmp.open(), "");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].as_object().at("name").as_string(), "a\\b.txt");
    EXPECT_EQ(files[0].as_object().at("path").as_string(), "a/b.txt");
}

TEST(ListFilesJson, IsTheWriterStyleTextOfTheSameListing) {
    TempShare tmp;
    tmp.folder("share/d/Sub");
    tmp.file("share/d/\xCE\x91\xCE\xA3.txt", "abc");
    // 250 letters and ".pdf" make 254 bytes, just within the usual limit of 255 for one name.
    tmp.file("share/d/" + std::string(250, 'n') + ".pdf", std::string(2000, 'x'));
    // A quote, a backslash and a control character each need escaping in JSON, so both ways of
    // producing the text must escape alike.
    tmp.file("share/d/quote\"back\\slash\x01.txt");
    tmp.file("share/d/.hidden");
    tmp.file("share/d/zz.txt");
    tmp.link("share/d/\xCF\x89_dangling", "gone");   // "ω_dangling" sorts last but one
    tmp.file("share/d/\xCF\x89\xCF\x89.txt");       // "ωω.txt", cut off by it
    // "d" holds the hard names, "" lists the share with only "d" in it, and "missing" takes the
    // fallback to that same listing.
    for (const std::string rel : {"d", "", "missing"}) {
        const boost::json::value expected = boost::json::object{{"files", list_files(tmp.open(), rel)}};
        EXPECT_EQ(list_files_json(tmp.open(), rel), write_json(expected)) << rel;
    }
    // The long name, the quoted one, Sub, zz.txt and the Greek name precede the dangling link. The
    // count also shows that the comparison above was not between empty lists.
    EXPECT_EQ(list_files(tmp.open(), "d").size(), 5u);
}

}  // namespace
}  // namespace razorezi
