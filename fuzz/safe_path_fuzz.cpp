// safe_path against a real tree with links: whatever the text, the answer is
// refused or a normal absolute path inside the share, and where that path
// exists its real location is inside the share too.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/config.hpp"
#include "store/safe_path.hpp"

namespace fs = std::filesystem;

namespace {

// A temporary folder holding "share" and its hostile neighbours, made once
// per fuzzing process and removed when it ends.
class FuzzTree {
public:
    FuzzTree() {
        std::string pattern = (fs::temp_directory_path() / "razorezi-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = fs::canonical(pattern);
        share_ = root_ / "share";
        fs::create_directories(share_ / "docs" / "deep");
        fs::create_directories(root_ / "share-evil");
        fs::create_directories(root_ / "Share");
        std::ofstream(share_ / "docs" / "a.txt") << "a";
        std::ofstream(root_ / "secret.txt") << "secret";
        fs::create_directory_symlink("docs", share_ / "inside");
        fs::create_directory_symlink("..", share_ / "up");
        fs::create_directory_symlink(root_ / "share-evil", share_ / "evil");
        fs::create_symlink("../secret.txt", share_ / "secret");
        fs::create_symlink("../../secret.txt", share_ / "docs" / "escape");
        fs::create_symlink("loop2", share_ / "loop1");
        fs::create_symlink("loop1", share_ / "loop2");
        fs::create_symlink("missing/nowhere", share_ / "dangling");
        fs::create_symlink("/etc", share_ / "abs");
        razorezi::CONFIG.share_dir = share_.string();
    }
    FuzzTree(const FuzzTree&) = delete;
    FuzzTree& operator=(const FuzzTree&) = delete;
    ~FuzzTree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& share() const { return share_; }

private:
    fs::path root_;
    fs::path share_;
};

bool inside(const fs::path& path, const fs::path& share) {
    auto p = path.begin();
    for (auto s = share.begin(); s != share.end(); ++s, ++p) {
        if (p == path.end() || *p != *s) return false;
    }
    return true;
}

bool is_normal(const fs::path& path) {
    if (!path.is_absolute()) return false;
    for (const auto& part : path.relative_path()) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzTree tree;
    const std::string_view rel(reinterpret_cast<const char*>(data), size);
    const auto location = razorezi::safe_path(rel);
    if (!location) return 0;
    if (!is_normal(*location) || !inside(*location, tree.share())) __builtin_trap();
    std::error_code ec;
    const fs::path real = fs::canonical(*location, ec);
    if (!ec && !inside(real, tree.share())) __builtin_trap();
    return 0;
}
