// The user's configuration folder and its private files on Windows (or
// wine): owner-only ACLs, replacement in one step, DPAPI seals.
#include <windows.h>
#include <dpapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/private_files.hpp"
#include "platform/random_bytes.hpp"
#include "platform/win/owner_only_acl.hpp"

namespace razorezi::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with what it holds.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        unsigned char random[6];
        EXPECT_EQ(random_bytes(random, sizeof random), 0);
        std::wstring name = L"razorezi-private-";
        for (const unsigned char byte : random) name += std::to_wstring(byte) + L"-";
        path = fs::temp_directory_path() / name;
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> found;
        for (const auto& entry : fs::directory_iterator(path)) found.push_back(entry.path().filename().wstring());
        return found;
    }
};

// Points APPDATA somewhere else for one test, and puts it back.
class AppDataAt {
public:
    explicit AppDataAt(const fs::path& folder) {
        if (const wchar_t* old = ::_wgetenv(L"APPDATA")) saved_ = old;
        ::_wputenv_s(L"APPDATA", folder.c_str());
    }
    ~AppDataAt() { ::_wputenv_s(L"APPDATA", saved_.c_str()); }

private:
    std::wstring saved_;
};

bool under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string read_back(const fs::path& path) {
    std::string bytes;
    EXPECT_EQ(read_private_file(path, bytes), 0) << path;
    return bytes;
}

TEST(ConfigFolder, IsMadeInAppDataForTheOwnerAloneAndTakenAgain) {
    const ScratchFolder scratch;
    const AppDataAt app_data(scratch.path / L"Roaming \u00e9");  // missing yet: made with it
    fs::path folder;
    ASSERT_EQ(config_folder(folder), 0);
    EXPECT_EQ(folder, scratch.path / L"Roaming \u00e9" / L"Razorezi");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(is_owner_only(folder));
    // What is made inside with no ACL of its own inherits the folder's on
    // Windows; wine gives a new file the ACL of its POSIX mode instead.
    std::ofstream(folder / L"inherits.txt") << "x";
    EXPECT_EQ(is_owner_only(folder / L"inherits.txt"), !under_wine());

    fs::path again;
    ASSERT_EQ(config_folder(again), 0);
    EXPECT_EQ(again, folder);
    EXPECT_TRUE(fs::exists(folder / L"inherits.txt"));  // taken as it is, not made anew
}

TEST(ConfigFolder, AnExistingFolderIsClosedToOthersAndAFileInItsPlaceRefused) {
    const ScratchFolder scratch;
    const AppDataAt app_data(scratch.path);
    fs::create_directories(scratch.path / L"Razorezi");  // the temporary folder's own ACL
    fs::path folder;
    ASSERT_EQ(config_folder(folder), 0);
    EXPECT_TRUE(is_owner_only(folder));

    const ScratchFolder other;
    const AppDataAt other_app_data(other.path);
    std::ofstream(other.path / L"Razorezi") << "not a folder";
    EXPECT_EQ(config_folder(folder), ENOTDIR);
}

// scripts/windows/test-platform plants appdata/Razorezi -> elsewhere in its
// fixture (RAZOREZI_SHARE_FIXTURE): a link the user made is followed, and
// the folder it leads to closed to others.
TEST(ConfigFolder, ALinkToAFolderIsFollowed) {
    const char* root = std::getenv("RAZOREZI_SHARE_FIXTURE");
    ASSERT_NE(root, nullptr) << "RAZOREZI_SHARE_FIXTURE is not set";
    const fs::path app_data_folder = fs::path(root) / L"appdata";
    const AppDataAt app_data(app_data_folder);
    fs::path folder;
    ASSERT_EQ(config_folder(folder), 0);
    EXPECT_EQ(folder, app_data_folder / L"Razorezi");
    EXPECT_TRUE(is_owner_only(app_data_folder / L"elsewhere"));
    ASSERT_EQ(write_private_file(folder / L"key.pem", "k"), 0);
    EXPECT_TRUE(fs::exists(app_data_folder / L"elsewhere" / L"key.pem"));
}

TEST(PrivateFile, IsOwnerOnlyWhereAFileMadeAsUsualIsNot) {
    const ScratchFolder scratch;
    ASSERT_EQ(write_private_file(scratch.path / L"key.pem", "secret"), 0);
    EXPECT_TRUE(is_owner_only(scratch.path / L"key.pem"));
    std::ofstream(scratch.path / L"plain.txt") << "anyone";
    EXPECT_FALSE(is_owner_only(scratch.path / L"plain.txt"));
    EXPECT_FALSE(is_owner_only(scratch.path / L"missing.txt"));
}

// The current user's SID as SDDL writes it (S-1-5-21-...).
std::wstring user_sid_text() {
    std::vector<unsigned char> sid;
    EXPECT_EQ(current_user_sid(sid), 0);
    wchar_t* text = nullptr;
    EXPECT_TRUE(::ConvertSidToStringSidW(sid.data(), &text));
    std::wstring copy = text != nullptr ? text : L"";
    ::LocalFree(text);
    return copy;
}

TEST(PrivateFile, OwnerOnlyMeansNoEntryGrantsAnyoneElse) {
    const ScratchFolder scratch;
    const std::wstring user = user_sid_text();
    struct Case {
        std::wstring dacl;  // SDDL
        bool owner_only;
        bool wine_keeps;  // wine turns a DACL into a POSIX mode: some do not survive it
    } cases[] = {
        {L"D:P(A;;FA;;;" + user + L")", true, true},
        {L"D:P(A;;FA;;;SY)(A;;FA;;;" + user + L")", true, true},
        {L"D:P(A;;FA;;;" + user + L")(A;;FR;;;WD)", false, true},  // Everyone may read
        {L"D:P(A;;FA;;;" + user + L")(A;;FR;;;BA)", false, false},  // administrators may read
        {L"D:NO_ACCESS_CONTROL", false, false},  // a null DACL: everyone, everything
    };
    for (const Case& c : cases) {
        if (under_wine() && !c.wine_keeps) continue;
        const fs::path file = scratch.path / L"acl.txt";
        std::ofstream(file) << "x";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.dacl.c_str(), SDDL_REVISION_1,
                                                                           &descriptor, nullptr));
        EXPECT_TRUE(::SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor));
        ::LocalFree(descriptor);
        EXPECT_EQ(is_owner_only(file), c.owner_only) << std::string(c.dacl.begin(), c.dacl.end());
        fs::remove(file);
    }
}

TEST(PrivateFile, ReplacesInOneStepAndLeavesNoTemporary) {
    const ScratchFolder scratch;
    const fs::path key = scratch.path / L"key.pem";
    const std::string first(70000, 'a');
    std::string second = "second\r\n";
    second.push_back('\0');
    second += "after a zero byte";
    ASSERT_EQ(write_private_file(key, first), 0);
    EXPECT_EQ(read_back(key), first);
    ASSERT_EQ(write_private_file(key, second), 0);  // shorter: nothing of the first is left
    EXPECT_EQ(read_back(key), second);
    ASSERT_EQ(write_private_file(key, ""), 0);
    EXPECT_EQ(read_back(key), "");
    EXPECT_TRUE(is_owner_only(key));
    EXPECT_EQ(scratch.names(), std::vector<std::wstring>{L"key.pem"});
}

TEST(PrivateFile, AFailedWriteChangesNothingAndLeavesNoTemporary) {
    const ScratchFolder scratch;
    fs::create_directories(scratch.path / L"a folder" / L"inside");
    // A folder in the way: the rename fails, the folder stays as it was.
    EXPECT_NE(write_private_file(scratch.path / L"a folder", "bytes"), 0);
    EXPECT_TRUE(fs::is_directory(scratch.path / L"a folder" / L"inside"));
    EXPECT_EQ(write_private_file(scratch.path / L"missing" / L"key.pem", "bytes"), ENOENT);
    EXPECT_EQ(write_private_file(scratch.path / L"big.bin", std::string((1u << 20) + 1, 'b')), EFBIG);
    EXPECT_EQ(scratch.names(), std::vector<std::wstring>{L"a folder"});
    std::string bytes = "untouched";
    EXPECT_EQ(read_private_file(scratch.path / L"missing.pem", bytes), ENOENT);
    EXPECT_EQ(bytes, "untouched");
}

TEST(SealedSecret, RoundTripsWithoutShowingTheSecret) {
    std::string binary;
    for (int i = 0; i < 300; ++i) binary.push_back(static_cast<char>(i * 37));
    for (const std::string& secret : {std::string(), std::string("k"), std::string("-----BEGIN SEALED TEXT-----\nline\n"), binary}) {
        std::string sealed;
        ASSERT_EQ(seal_secret(secret, sealed), 0);
        EXPECT_GT(sealed.size(), secret.size());
        if (secret.size() >= 8) {  // a shorter one may turn up by chance
            EXPECT_EQ(sealed.find(secret), std::string::npos);
        }
        std::string opened = "left over";
        ASSERT_EQ(open_secret(sealed, opened), 0);
        EXPECT_EQ(opened, secret);
    }
}

TEST(SealedSecret, AChangedForeignOrMadeUpBlobIsRefused) {
    const std::string secret = "the authority's private key";
    std::string sealed;
    ASSERT_EQ(seal_secret(secret, sealed), 0);
    std::vector<std::string> refused = {"", "not a sealed blob", std::string(sealed.size(), '\0'),
                                        sealed.substr(0, sealed.size() / 2)};
    // A changed byte in the version, the cipher text and the MAC. (Wine's
    // DPAPI lets changes in some header fields through; Windows' MAC covers
    // the whole blob.)
    ASSERT_GT(sealed.size(), 64u);
    for (const std::size_t at : {std::size_t{0}, sealed.size() - 40, sealed.size() - 1}) {
        std::string changed = sealed;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        refused.push_back(changed);
    }
    // A DPAPI blob of the same user and secret made without this program's
    // entropy: DPAPI itself would open it, open_secret must not.
    DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
    DATA_BLOB out{};
    ASSERT_TRUE(::CryptProtectData(&in, L"other", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    refused.emplace_back(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::LocalFree(out.pbData);

    for (std::size_t i = 0; i < refused.size(); ++i) {
        std::string opened = "untouched";
        EXPECT_EQ(open_secret(refused[i], opened), EINVAL) << "blob " << i;
        EXPECT_EQ(opened, "untouched") << "blob " << i;
    }
    EXPECT_EQ(seal_secret(std::string((1u << 20) + 1, 's'), sealed), EFBIG);
}

}  // namespace
}  // namespace razorezi::platform
