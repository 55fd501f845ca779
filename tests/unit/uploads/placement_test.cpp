/*
 * Checks how an uploaded file gets its folder and name in a real temporary share. upload_folder
 * settles the folder asked for, then place_file puts the stamp before the first part of the sent
 * path, makes missing folders and calls the given claim until a name is free. The claims passed in
 * record or refuse those calls, which shows when place_file tries again, gives up or never asks.
 */
#include "uploads/placement.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "../share/temp_share.hpp"
#include "platform/folder_ops.hpp"

namespace razorezi {
namespace {

namespace fs = std::filesystem;

constexpr const char* STAMP = "20250131_090507_";

// Claims a name by creating a new file there, as the multipart path does,
// and counts the names it was asked for.
struct CreatingClaim {
    // In the order asked, so a test can check both the number of tries and each name.
    std::vector<std::string> asked;
    platform::UniqueFile file;

    NameClaim claim() {
        // Captures `this`, so the CreatingClaim must outlive the function it hands out.
        return [this](platform::NativeFile folder, const std::string& name) -> FsStatus {
            asked.push_back(name);
            // Creating a new file fails if the name exists, so the check and the claim are one
            // step. EEXIST passed on from here is what makes place_file try the next name.
            if (const int error = platform::create_new_file(folder, name, file); error != 0)
                return FsError{error, FsAction::create, name};
            return FsDone{};
        };
    }
};

TEST(UploadFolder, OnlyAnExistingFolderOfTheShareIsUsed) {
    const testing::TempShare tmp;
    tmp.folder("share/photos/2024");
    tmp.file("share/notes.txt");
    tmp.folder("outside");
    const Share share = tmp.open();
    struct Case {
        std::string dir;
        std::string path;
        std::string sent;
    };
    // A usable folder keeps the text as asked in `sent` and a tidy form in `path`, as the trailing
    // slash shows. A file, a missing folder or a path outside leaves both empty, which means the
    // share's root, not an error.
    const Case cases[] = {
        {"", "", ""},
        {"photos/2024", "photos/2024", "photos/2024"},
        {"photos/2024/", "photos/2024", "photos/2024/"},
        {"notes.txt", "", ""},
        {"missing", "", ""},
        {"../outside", "", ""},
    };
    for (const auto& c : cases) {
        const UploadFolder folder = upload_folder(share, c.dir);
        EXPECT_EQ(folder.path, c.path) << c.dir;
        EXPECT_EQ(folder.sent, c.sent) << c.dir;
    }
}

TEST(PlaceFile, GivesTheOpenFolderTheNameThePathAndTheFoldersMade) {
    const testing::TempShare tmp;
    tmp.folder("share/photos");
    // The stamped folder exists already with its own a.jpg. The new file goes one level deeper, so
    // the folder is shared and no name clashes.
    tmp.file("share/photos/" + std::string(STAMP) + "Trip/a.jpg", "old");
    const Share share = tmp.open();
    CreatingClaim creating;
    auto placed = place_file(share, upload_folder(share, "photos"), "photos/Trip/day 1/a.jpg", STAMP, creating.claim());
    ASSERT_TRUE(placed) << describe(placed.error());
    const std::string trip = "photos/" + std::string(STAMP) + "Trip";
    EXPECT_EQ(placed->path, trip + "/day 1/a.jpg");
    EXPECT_EQ(placed->name, "a.jpg");
    EXPECT_EQ(placed->made, std::vector<std::string>{trip + "/day 1"});  // the stamped folder was there
    EXPECT_TRUE(placed->folder);
    EXPECT_TRUE(fs::is_regular_file(tmp.share() / placed->path));
}

TEST(PlaceFile, ATakenNameIsTriedAgainWithACounterUntilFree) {
    const testing::TempShare tmp;
    tmp.file("share/" + std::string(STAMP) + "a.txt", "old");
    tmp.folder("share/1_" + std::string(STAMP) + "a.txt");  // a folder holds a name too
    const Share share = tmp.open();
    CreatingClaim creating;
    // The empty braces give a default UploadFolder, which places the file in the share's root.
    auto placed = place_file(share, {}, "a.txt", STAMP, creating.claim());
    ASSERT_TRUE(placed) << describe(placed.error());
    const std::string name = std::string(STAMP) + "a.txt";
    EXPECT_EQ(placed->path, "2_" + name);
    // The counter goes in front of the stamp and starts at 1 after the plain name fails: the file
    // takes the first name, the folder holds "1_", and "2_" is free.
    EXPECT_EQ(creating.asked, (std::vector<std::string>{name, "1_" + name, "2_" + name}));
}

// Any refusal but a taken name ends the placement at once: the folders made
// for the file go again and the error names the share-relative path.
TEST(PlaceFile, ARefusedClaimRemovesTheFoldersMadeAndNamesThePath) {
    const testing::TempShare tmp;
    tmp.folder("share/kept");
    const Share share = tmp.open();
    int calls = 0;
    const NameClaim refusing = [&](platform::NativeFile, const std::string& name) -> FsStatus {
        ++calls;
        return FsError{ENOSPC, FsAction::write, name};
    };
    const auto placed = place_file(share, upload_folder(share, "kept"), "New/Deep/x.txt", STAMP, refusing);
    ASSERT_FALSE(placed);
    // A full disk would refuse another name as well, so there must be no second try.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(placed.error().code, ENOSPC);
    EXPECT_EQ(placed.error().action, FsAction::write);
    // The claim reported only "x.txt"; place_file replaces it with the whole path below the share.
    EXPECT_EQ(placed.error().name, "kept/" + std::string(STAMP) + "New/Deep/x.txt");
    // New and Deep were made for this file and are both gone, while "kept", which was there
    // before, stays.
    EXPECT_TRUE(fs::is_empty(tmp.share() / "kept"));
}

TEST(PlaceFile, AFolderThatCannotBeMadeIsReportedAndNothingStays) {
    const testing::TempShare tmp;
    tmp.file("share/" + std::string(STAMP) + "Trip", "a file where the folder would go");
    const Share share = tmp.open();
    CreatingClaim creating;
    const auto placed = place_file(share, {}, "Trip/day/a.jpg", STAMP, creating.claim());
    ASSERT_FALSE(placed);
    // The folders come before the name, so the claim is never called when one of them cannot be
    // made.
    EXPECT_TRUE(creating.asked.empty());
    EXPECT_FALSE(fs::exists(tmp.share() / (std::string(STAMP) + "Trip") / "day"));
}

}  // namespace
}  // namespace razorezi
