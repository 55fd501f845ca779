// The POSIX side of the private files: the configuration folder, owner-only
// files written in one step, and sealing (the bytes as they are here).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/private_files.hpp"

namespace razorezi::platform {
namespace {

namespace fs = std::filesystem;

// A temporary folder standing in as XDG_CONFIG_HOME, both undone afterwards.
class ConfigHome {
public:
    // mkdtemp writes the real name over the X's, so it needs a writable buffer, and path_ is taken
    // from that buffer only afterwards. The old variable is copied into a string before setenv,
    // which may invalidate the pointer getenv returned.
    ConfigHome() {
        std::string pattern = (fs::temp_directory_path() / "razorezi-private-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    // An empty old_ means the variable was not set before, so it is removed rather than set to an
    // empty text.
    ~ConfigHome() {
        if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    std::optional<std::string> old_;
};

// Gives 0 when the path can't be examined, which matches none of the modes expected here. The mask
// drops the file type but keeps the setuid, setgid and sticky bits, so a comparison with 0700 also
// requires those to be clear.
mode_t mode_of(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

TEST(ConfigFolder, IsMadeUnderXdgConfigHomeOpenToTheOwnerAlone) {
    const ConfigHome home;
    fs::path folder;
    ASSERT_EQ(config_folder(folder), 0);
    EXPECT_EQ(folder, home.path() / "razorezi");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(ConfigFolder, AFolderLeftOpenToOthersIsClosedAgain) {
    const ConfigHome home;
    // The mode is set by a separate chmod because the umask limits what creation grants but does
    // not affect chmod.
    fs::create_directory(home.path() / "razorezi");
    ::chmod((home.path() / "razorezi").c_str(), 0777);
    fs::path folder;
    ASSERT_EQ(config_folder(folder), 0);
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(ConfigFolder, AFileInItsPlaceIsRefused) {
    const ConfigHome home;
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(home.path() / "razorezi") << "not a folder";
    fs::path folder;
    EXPECT_EQ(config_folder(folder), ENOTDIR);
    EXPECT_TRUE(folder.empty());
}

TEST(PrivateFile, IsWrittenOwnerOnlyAndReadBackWhole) {
    const ConfigHome home;
    const fs::path path = home.path() / "key";
    // The length is given because the literal holds a zero byte: 6 bytes, the zero and 11 more
    // make 18. Without it the string would stop at "secret".
    const std::string bytes("secret\0with a zero", 18);
    ASSERT_EQ(write_private_file(path, bytes), 0);
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_TRUE(is_owner_only(path));
    std::string back;
    ASSERT_EQ(read_private_file(path, back), 0);
    EXPECT_EQ(back, bytes);
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
}

TEST(PrivateFile, ReplacesAnOpenFileAndMakesItPrivate) {
    const ConfigHome home;
    const fs::path path = home.path() / "key";
    // Twenty bytes, longer than the "new" that replaces them, so any remainder of the old content
    // would show up when the file is read back.
    std::ofstream(path) << "old and long content";
    ::chmod(path.c_str(), 0644);
    EXPECT_FALSE(is_owner_only(path));
    ASSERT_EQ(write_private_file(path, "new"), 0);
    EXPECT_TRUE(is_owner_only(path));
    std::string back;
    ASSERT_EQ(read_private_file(path, back), 0);
    EXPECT_EQ(back, "new");
}

TEST(PrivateFile, FailuresAreErrnoValues) {
    const ConfigHome home;
    std::string back = "untouched";
    EXPECT_EQ(read_private_file(home.path() / "missing", back), ENOENT);
    // A failed read must leave the caller's string as it was.
    EXPECT_EQ(back, "untouched");
    EXPECT_NE(read_private_file(home.path(), back), 0);  // a folder is no file
    EXPECT_EQ(write_private_file(home.path() / "no" / "such" / "folder", "x"), ENOENT);
    EXPECT_FALSE(is_owner_only(home.path() / "missing"));
}

TEST(SealedSecret, OpensToWhatWasSealed) {
    const std::string secret("\x01\x02 key bytes \xff", 15);
    std::string sealed;
    ASSERT_EQ(seal_secret(secret, sealed), 0);
    std::string opened;
    ASSERT_EQ(open_secret(sealed, opened), 0);
    EXPECT_EQ(opened, secret);
}

}  // namespace
}  // namespace razorezi::platform
