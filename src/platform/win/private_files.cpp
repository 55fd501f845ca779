#include "platform/private_files.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "platform/random_bytes.hpp"
#include "platform/unique_file.hpp"
#include "platform/win/error_codes.hpp"
#include "platform/win/owner_only_acl.hpp"

namespace razorezi::platform {

namespace {

namespace fs = std::filesystem;

// The files kept in the configuration folder are keys and certificates of a
// few kilobytes; a larger one is not one of them, and is refused rather
// than read into memory.
constexpr std::uint64_t MAX_PRIVATE_FILE_BYTES = std::uint64_t{1} << 20;
// WriteFile and ReadFile take DWORD sizes: the bytes go in steps of this.
constexpr DWORD IO_STEP_BYTES = DWORD{1} << 20;
// Random bytes in a temporary's name, so two writers never meet.
constexpr std::size_t TEMP_NAME_RANDOM_BYTES = 8;

struct CoTaskMemDeleter {
    void operator()(wchar_t* memory) const noexcept { ::CoTaskMemFree(memory); }
};

// %APPDATA% as this process sees it (as the Linux side reads
// $XDG_CONFIG_HOME), else the user's roaming application-data folder.
int roaming_app_data(fs::path& folder) {
    if (const wchar_t* value = ::_wgetenv(L"APPDATA"); value != nullptr && fs::path(value).is_absolute()) {
        folder = value;
        return 0;
    }
    wchar_t* raw = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &raw);
    const std::unique_ptr<wchar_t, CoTaskMemDeleter> known(raw);
    if (FAILED(result) || raw == nullptr) return ENOENT;
    folder = raw;
    return 0;
}

// A folder that already exists is taken when it is a folder, or a link to
// one (only the user, or an administrator, can place a link in the user's
// own application data), and is then closed to others.
int take_existing_folder(const fs::path& folder, OwnerOnlyDescriptor& descriptor) {
    std::error_code error;
    const bool is_folder = fs::is_directory(folder, error);  // through links
    if (error) return ENOENT;
    if (!is_folder) return ENOTDIR;
    return restrict_to_owner(folder, descriptor);
}

// A temporary's name beside `path`: its name, a dot and random hex.
int temporary_beside(const fs::path& path, fs::path& temporary) {
    unsigned char random[TEMP_NAME_RANDOM_BYTES];
    if (const int error = random_bytes(random, sizeof random)) return error;
    static constexpr char HEX[] = "0123456789abcdef";
    std::wstring suffix = L".tmp-";
    for (const unsigned char byte : random) {
        suffix += static_cast<wchar_t>(HEX[byte >> 4]);
        suffix += static_cast<wchar_t>(HEX[byte & 15]);
    }
    temporary = path;
    temporary += suffix;
    return 0;
}

// The temporary being written: closed, then removed, unless the rename
// took it.
class TemporaryFile {
public:
    TemporaryFile(fs::path path, UniqueFile file) : path_(std::move(path)), file_(std::move(file)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        file_.reset();
        if (!path_.empty()) ::DeleteFileW(path_.c_str());
    }
    HANDLE handle() const { return file_.get(); }
    const fs::path& path() const { return path_; }
    void close() { file_.reset(); }
    void kept() { path_.clear(); }

private:
    fs::path path_;
    UniqueFile file_;
};

int write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), IO_STEP_BYTES));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), step, &written, nullptr)) return last_errno();
        if (written == 0) return EIO;
        bytes.remove_prefix(written);
    }
    return ::FlushFileBuffers(file) ? 0 : last_errno();
}

}  // namespace

int config_folder(fs::path& folder) {
    fs::path base;
    if (const int error = roaming_app_data(base)) return error;
    std::error_code made_base;
    fs::create_directories(base, made_base);
    if (made_base)
        return made_base.category() == std::generic_category() ? made_base.value()
                                                               : errno_of(static_cast<DWORD>(made_base.value()));
    const fs::path own = base / L"Razorezi";
    OwnerOnlyDescriptor descriptor;
    if (const int error = descriptor.build(OwnerOnlyDescriptor::Kind::folder)) return error;
    if (!::CreateDirectoryW(own.c_str(), descriptor.attributes())) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS) return errno_of(error);
        if (const int taken = take_existing_folder(own, descriptor)) return taken;
    }
    folder = own;
    return 0;
}

int write_private_file(const fs::path& path, std::string_view bytes) {
    if (bytes.size() > MAX_PRIVATE_FILE_BYTES) return EFBIG;
    OwnerOnlyDescriptor descriptor;
    if (const int error = descriptor.build(OwnerOnlyDescriptor::Kind::file)) return error;
    fs::path name;
    if (const int error = temporary_beside(path, name)) return error;
    UniqueFile file;
    if (const int error = opened(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, descriptor.attributes(), CREATE_NEW,
                                               FILE_ATTRIBUTE_NORMAL, nullptr),
                                 file))
        return error;
    TemporaryFile temporary(name, std::move(file));
    if (const int error = write_all(temporary.handle(), bytes)) return error;
    temporary.close();
    if (!::MoveFileExW(temporary.path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_errno();
    temporary.kept();
    return 0;
}

int read_private_file(const fs::path& path, std::string& bytes) {
    UniqueFile file;
    // Shared for deletion too, so that a writer may replace the file while
    // it is read.
    if (const int error = opened(::CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr),
                                 file))
        return error;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return last_errno();
    if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > MAX_PRIVATE_FILE_BYTES) return EFBIG;
    std::string read(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < read.size()) {
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(read.size() - done, IO_STEP_BYTES));
        DWORD got = 0;
        if (!::ReadFile(file.get(), read.data() + done, step, &got, nullptr)) return last_errno();
        if (got == 0) break;  // shorter than its size said: what there is
        done += got;
    }
    read.resize(done);
    bytes = std::move(read);
    return 0;
}

}  // namespace razorezi::platform
