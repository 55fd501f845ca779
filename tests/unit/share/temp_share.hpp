#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "share/share.hpp"

namespace razorezi::testing {

// A temporary folder holding "share" and
// whatever siblings a test makes; removed with everything in it afterwards.
class TempShare {
public:
    TempShare() {
        std::string pattern = (std::filesystem::temp_directory_path() / "razorezi-store-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = std::filesystem::canonical(made);
        share_ = root_ / "share";
        std::filesystem::create_directory(share_);
    }
    TempShare(const TempShare&) = delete;
    TempShare& operator=(const TempShare&) = delete;
    ~TempShare() {
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& share() const { return share_; }

    // The share folder behind its descriptor.
    Share open() const {
        auto opened = Share::open(share_);
        if (!opened) throw std::runtime_error(describe(opened.error()));
        return std::move(*opened);
    }

    // Writes `content` to `rel` under the root, making its folders.
    std::filesystem::path file(const std::string& rel, const std::string& content = "") const {
        const auto target = root_ / rel;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << content;
        return target;
    }
    std::filesystem::path folder(const std::string& rel) const {
        std::filesystem::create_directories(root_ / rel);
        return root_ / rel;
    }
    // A symbolic link at `rel` under the root pointing to `target` as given.
    std::filesystem::path link(const std::string& rel, const std::filesystem::path& target) const {
        std::filesystem::create_directories((root_ / rel).parent_path());
        std::filesystem::create_symlink(target, root_ / rel);
        return root_ / rel;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path share_;
};

}  // namespace razorezi::testing
