#include <windows.h>
#include <aclapi.h>

#include <memory>

#include "platform/private_files.hpp"

namespace razorezi::platform {

namespace {

struct LocalFreeDeleter {
    void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};

// Whether an access-allowed entry for `sid` keeps the object private to
// `owner`. The local system account counts as the owner's: it is the system
// itself, whose privileges read every file whatever its ACL says, so an
// entry for it gives nobody anything new. Everyone else, administrators
// included, does not.
bool keeps_private(PSID sid, PSID owner) {
    if (::EqualSid(sid, owner)) return true;
    unsigned char system[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof system;
    return ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size) && ::EqualSid(sid, system);
}

}  // namespace

// Reads the owner and the DACL: every entry that grants access must be the
// owner's (or the system's). A missing (null) DACL grants everyone
// everything; entries of any other kind than plain allow and deny (object or
// conditional ones) are taken as granting someone else.
bool is_owner_only(const std::filesystem::path& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &raw) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
    if (owner == nullptr || dacl == nullptr) return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) return false;
        switch (static_cast<const ACE_HEADER*>(entry)->AceType) {
            case ACCESS_DENIED_ACE_TYPE: break;
            case ACCESS_ALLOWED_ACE_TYPE:
                if (!keeps_private(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, owner)) return false;
                break;
            default: return false;
        }
    }
    return true;
}

}  // namespace razorezi::platform
