#pragma once

#include <windows.h>

#include <filesystem>
#include <vector>

namespace razorezi::platform {

// The current user's SID, as bytes. Returns 0 or an errno value.
int current_user_sid(std::vector<unsigned char>& sid);

// A security descriptor naming the current user as owner and granting that
// user, and nobody else, full access; the parent folder's inheritable entries
// are cut off (a protected DACL). A folder's entry is inherited by what is
// made inside it. Holds pointers into itself, so it stays where it is made.
class OwnerOnlyDescriptor {
public:
    enum class Kind { file, folder };

    OwnerOnlyDescriptor() = default;
    OwnerOnlyDescriptor(const OwnerOnlyDescriptor&) = delete;
    OwnerOnlyDescriptor& operator=(const OwnerOnlyDescriptor&) = delete;

    // Fills the descriptor in. Returns 0 or an errno value.
    int build(Kind kind);

    // For CreateFileW and CreateDirectoryW.
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
    PSID owner() { return user_.data(); }
    PACL dacl() { return reinterpret_cast<PACL>(acl_.data()); }

private:
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// Gives an existing file or folder the descriptor's DACL, protected from
// inheritance (its owner stays as it is: an owner may always rewrite the
// DACL, but needs a grant to change the owner). Returns 0 or an errno value.
int restrict_to_owner(const std::filesystem::path& path, OwnerOnlyDescriptor& descriptor);

}  // namespace razorezi::platform
