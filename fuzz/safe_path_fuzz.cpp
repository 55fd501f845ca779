// The share's path resolution against a real tree with links: whatever the
// text, the answer is refused or a normal share-relative path, and where
// something exists there, the handle the walk holds is really inside the share.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "share/share.hpp"

namespace fs = std::filesystem;

namespace {

// A temporary folder holding "share" and its hostile neighbours, made once
// per fuzzing process and removed when it ends.
class FuzzTree {
public:
    // Builds the tree on disk first and opens the share last, since Share::open needs the folder
    // to exist. A failed step throws.
    FuzzTree() {
        // The string stays mutable because mkdtemp overwrites the six X's in place; afterwards it
        // holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "razorezi-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // Resolved up front because /proc reports fully resolved paths: were the temp folder
        // itself reached through a link, inside() would reject every honest answer.
        root_ = fs::canonical(pattern);
        share_ = root_ / "share";
        fs::create_directories(share_ / "docs" / "deep");
        // Shares the text prefix "share" with the real folder, so a check by string prefix would
        // wrongly take it as inside.
        fs::create_directories(root_ / "share-evil");
        fs::create_directories(root_ / "Share");
        std::ofstream(share_ / "docs" / "a.txt") << "a";
        std::ofstream(root_ / "secret.txt") << "secret";
        fs::create_directory_symlink("docs", share_ / "inside");
        fs::create_directory_symlink("..", share_ / "up");
        fs::create_directory_symlink(root_ / "share-evil", share_ / "evil");
        fs::create_symlink("../secret.txt", share_ / "secret");
        // A relative target starts from the link's own folder: from share/docs, two steps up reach
        // root_, where secret.txt lies.
        fs::create_symlink("../../secret.txt", share_ / "docs" / "escape");
        fs::create_symlink("loop2", share_ / "loop1");
        fs::create_symlink("loop1", share_ / "loop2");
        fs::create_symlink("missing/nowhere", share_ / "dangling");
        fs::create_symlink("/etc", share_ / "abs");
        fs::create_symlink(share_ / "docs", share_ / "abs_in");
        // Collapsed as text this becomes "up", which leads out of the share; walked on disk it
        // stops at "missing", which does not exist.
        fs::create_symlink("missing/../up", share_ / "cut_short");
        auto opened = razorezi::Share::open(share_);
        if (!opened) throw std::runtime_error("cannot open the share");
        handle_.emplace(std::move(*opened));
    }
    // A copy's destructor would delete the tree while the other object still used it.
    FuzzTree(const FuzzTree&) = delete;
    FuzzTree& operator=(const FuzzTree&) = delete;
    ~FuzzTree() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& share() const { return share_; }
    const razorezi::Share& handle() const { return *handle_; }

private:
    std::optional<razorezi::Share> handle_;
    fs::path root_;
    fs::path share_;
};

// Compares whole components, so /t/share/docs and /t/share itself are inside /t/share while
// /t/share-evil is not. The end test comes before the dereference, as path may be the shorter one.
bool inside(const fs::path& path, const fs::path& share) {
    auto p = path.begin();
    for (auto s = share.begin(); s != share.end(); ++s, ++p) {
        if (p == path.end() || *p != *s) return false;
    }
    return true;
}

// A trailing slash yields an empty last component, so "docs/" is not normal. The empty path has no
// components and passes.
bool is_normal(const fs::path& path) {
    if (path.is_absolute()) return false;
    for (const auto& part : path) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzTree tree;
    const std::string_view rel(reinterpret_cast<const char*>(data), size);
    const auto location = tree.handle().locate(rel);
    if (!location) return 0;
    if (!is_normal(location->path)) __builtin_trap();
    if (!location->exists()) return 0;
    std::error_code ec;
    // Asks the kernel what the held descriptor points at; resolving the text again would test a
    // second walk, not the handle.
    const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(location->object.get()), ec);
    if (ec || !inside(real, tree.share())) __builtin_trap();
    return 0;
}
