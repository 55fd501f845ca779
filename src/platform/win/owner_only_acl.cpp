#include "platform/win/owner_only_acl.hpp"


#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/unique_file.hpp"
#include "platform/win/error_codes.hpp"

namespace razorezi::platform {

int current_user_sid(std::vector<unsigned char>& sid) {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return last_errno();
    const UniqueFile token(raw);
    DWORD size = 0;
    ::GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
    if (size == 0) return last_errno();
    // TOKEN_USER holds a pointer into the same buffer: align it for one.
    std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    if (!::GetTokenInformation(raw, TokenUser, buffer.data(), size, &size)) return last_errno();
    const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!::IsValidSid(user)) return EINVAL;
    const auto* bytes = static_cast<const unsigned char*>(user);
    sid.assign(bytes, bytes + ::GetLengthSid(user));
    return 0;
}

int OwnerOnlyDescriptor::build(Kind kind) {
    if (const int error = current_user_sid(user_)) return error;
    const DWORD sid_size = ::GetLengthSid(owner());
    // One access-allowed entry: its fixed part, less the SidStart placeholder
    // the SID itself takes the place of.
    const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sid_size;
    acl_.assign(acl_size, 0);
    const DWORD inherit = kind == Kind::folder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
    if (!::InitializeAcl(dacl(), acl_size, ACL_REVISION) ||
        !::AddAccessAllowedAceEx(dacl(), ACL_REVISION, inherit, FILE_ALL_ACCESS, owner()) ||
        !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&descriptor_, owner(), FALSE) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, dacl(), FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return last_errno();
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return 0;
}

int restrict_to_owner(const std::filesystem::path& path, OwnerOnlyDescriptor& descriptor) {
    // The descriptor itself, protected bit included, rather than
    // SetNamedSecurityInfoW, which (under wine at least) merges the parent's
    // inheritable entries back in.
    if (!::SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            descriptor.attributes()->lpSecurityDescriptor))
        return last_errno();
    return 0;
}

}  // namespace razorezi::platform
