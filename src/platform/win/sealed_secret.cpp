#include <windows.h>
#include <dpapi.h>

#include <cerrno>

#include "platform/private_files.hpp"
#include "platform/win/error_codes.hpp"

namespace razorezi::platform {

namespace {

// The secrets sealed are private keys of a few hundred bytes; a larger one
// is a mistake, refused before it reaches DPAPI (whose sizes are DWORDs).
constexpr std::size_t MAX_SECRET_BYTES = std::size_t{1} << 20;
// DPAPI adds a header, a salt and a MAC of a few hundred bytes; a sealed
// blob larger than a secret plus this is not one of ours.
constexpr std::size_t MAX_SEAL_OVERHEAD_BYTES = std::size_t{64} << 10;
// Mixed into every seal: another program of the same user that hands the
// blob to CryptUnprotectData without it gets nothing back.
constexpr char SEAL_ENTROPY[] = "Razorezi sealed secret";

DATA_BLOB blob_of(std::string_view bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

DATA_BLOB entropy() { return blob_of(std::string_view(SEAL_ENTROPY, sizeof SEAL_ENTROPY - 1)); }

// DPAPI's output, wiped and freed with LocalFree.
class DpapiOutput {
public:
    DpapiOutput() = default;
    DpapiOutput(const DpapiOutput&) = delete;
    DpapiOutput& operator=(const DpapiOutput&) = delete;
    ~DpapiOutput() {
        if (blob.pbData == nullptr) return;
        ::SecureZeroMemory(blob.pbData, blob.cbData);
        ::LocalFree(blob.pbData);
    }
    std::string_view bytes() const { return {reinterpret_cast<const char*>(blob.pbData), blob.cbData}; }
    DATA_BLOB blob{0, nullptr};
};

}  // namespace

int seal_secret(std::string_view secret, std::string& sealed) {
    if (secret.size() > MAX_SECRET_BYTES) return EFBIG;
    DATA_BLOB in = blob_of(secret);
    DATA_BLOB salt = entropy();
    DpapiOutput out;
    if (!::CryptProtectData(&in, L"Razorezi", &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        return last_errno();
    sealed.assign(out.bytes());
    return 0;
}

int open_secret(std::string_view sealed, std::string& secret) {
    if (sealed.size() > MAX_SECRET_BYTES + MAX_SEAL_OVERHEAD_BYTES) return EINVAL;
    DATA_BLOB in = blob_of(sealed);
    DATA_BLOB salt = entropy();
    DpapiOutput out;
    if (!::CryptUnprotectData(&in, nullptr, &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
        // Whatever DPAPI refuses (a changed byte, another user's or another
        // computer's blob, not a blob at all) is one answer; only running
        // out of memory is told apart.
        const int error = last_errno();
        return error == ENOMEM ? ENOMEM : EINVAL;
    }
    secret.assign(out.bytes());
    return 0;
}

}  // namespace razorezi::platform
