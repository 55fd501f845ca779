/*
 * Wraps Win32 file calls for callers that work with errno values: UTF-8 paths become wide ones
 * with backslashes, and failures pass through last_errno() or opened(). The writing functions loop
 * until their input is used up, since one call takes a 32-bit length. Temporary files get random
 * names and are claimed by an exclusive create. open_stream and RuntimeDescriptor lend a file to C
 * runtime code by duplicating its handle, so the caller's handle stays open when the runtime's
 * side is closed. RuntimeDescriptor reports failure by throwing, not by a return value.
 */
#include "platform/file_io.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#include "platform/path_text.hpp"
#include "platform/win/error_codes.hpp"

namespace razorezi::platform {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 1 GiB fits a DWORD. Without the cap, a length of exactly 4 GiB would be cast to 0 and the write
// loops would make no progress.
constexpr std::size_t MAX_STEP = 1u << 30;

std::wstring wide_path(const std::string& path) {
    std::wstring wide = utf16_of(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// Each 32-bit draw yields up to eight digits, lowest four bits first: 0x1234ABCD gives "dcba4321".
// Twelve digits take two draws, the second used only in part.
std::string random_hex(std::size_t digits) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device source;
    std::string out;
    while (out.size() < digits) {
        const unsigned value = source();
        for (int i = 0; i < 8 && out.size() < digits; ++i) out += HEX[(value >> (4 * i)) & 0xF];
    }
    return out;
}

}  // namespace

// Writes at the handle's current position. On failure the bytes of earlier steps stay written, and
// the caller isn't told how many.
int write_all(NativeFile file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD wrote = 0;
        const auto step = static_cast<DWORD>(std::min(bytes.size(), MAX_STEP));
        if (!::WriteFile(static_cast<HANDLE>(file), bytes.data(), step, &wrote, nullptr)) return last_errno();
        bytes.remove_prefix(wrote);
    }
    return 0;
}

int write_at(NativeFile file, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED position{};
        // The 64-bit offset is split in two halves: 5 GiB (0x140000000) becomes OffsetHigh 1 and
        // Offset 0x40000000.
        position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD wrote = 0;
        const auto step = static_cast<DWORD>(std::min(bytes.size(), MAX_STEP));
        if (!::WriteFile(static_cast<HANDLE>(file), bytes.data(), step, &wrote, &position)) return last_errno();
        bytes.remove_prefix(wrote);
        offset += wrote;
    }
    return 0;
}

// release() comes first, so `file` no longer holds the handle whatever CloseHandle answers and
// can't close it a second time.
int close_reporting(UniqueFile& file) {
    return ::CloseHandle(static_cast<HANDLE>(file.release())) ? 0 : last_errno();
}

int open_path_for_reading(const std::string& path, UniqueFile& out) {
    return opened(::CreateFileW(wide_path(path).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr),
                  out);
}

// CREATE_NEW fails when the name is taken, so an existing file is never overwritten. Others may
// read, rename or delete the file while it is open, but not write to it.
int create_path(const std::string& path, UniqueFile& out) {
    return opened(::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                  out);
}

// MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails instead of turning into a
// copy.
int replace_path(const std::string& from, const std::string& to) {
    return ::MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0
                                                                                                     : last_errno();
}

int remove_path(const std::string& path) { return ::DeleteFileW(wide_path(path).c_str()) ? 0 : last_errno(); }

// The user's own temporary folder is closed to other users by its rights.
int create_temp_file(std::string_view suffix, std::string& path, UniqueFile& out) {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    // On success the length leaves out the terminator; a length above the buffer's size means the
    // path didn't fit.
    if (length == 0 || length > folder.size()) return last_errno();
    folder.resize(length);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // GetTempPathW ends its path with a backslash, so the name is appended directly.
        const std::string name = utf8_of(std::wstring_view(folder)) + "razorezi-" + random_hex(12) + std::string(suffix);
        const HANDLE handle = ::CreateFileW(wide_path(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            // `out` and `path` are set only on success. The temporary attribute doesn't delete the
            // file on closing, so removing it is up to the caller.
            out.reset(handle);
            path = name;
            return 0;
        }
        // Only a taken name is worth another draw; other errors would come back with each new
        // name.
        if (::GetLastError() != ERROR_FILE_EXISTS) return last_errno();
    }
    return EEXIST;
}

// The stream gets a handle of its own, but duplicates share one file position, so seeking or
// reading through the stream moves the caller's position too.
std::FILE* open_stream(NativeFile file) {
    UniqueFile copy;
    HANDLE handle = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, static_cast<HANDLE>(file), self, &handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        errno = last_errno();
        return nullptr;
    }
    copy.reset(handle);
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    // `copy` still holds the duplicate at this point.
    if (descriptor < 0) return nullptr;
    copy.release();  // now owned by the descriptor
    std::FILE* stream = ::_fdopen(descriptor, "w+b");
    if (stream == nullptr || ::_lseeki64(descriptor, 0, SEEK_SET) < 0) {
        // Once _fdopen has succeeded the stream owns the descriptor, so fclose closes both; before
        // that the descriptor is closed by itself.
        if (stream != nullptr) std::fclose(stream);
        else ::_close(descriptor);
        return nullptr;
    }
    return stream;
}

// The 64-bit calls are needed because `long` has 32 bits on Windows and would fail past 2 GiB.
std::int64_t stream_tell(std::FILE* stream) { return ::_ftelli64(stream); }

int stream_seek(std::FILE* stream, std::int64_t offset, int origin) { return ::_fseeki64(stream, offset, origin); }

// A constructor that throws gets no destructor call, so each failing step closes what it holds:
// the raw handle at first, then the descriptor, which owns that handle.
RuntimeDescriptor::RuntimeDescriptor(NativeFile file) : owned_(true) {
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, static_cast<HANDLE>(file), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        throw std::system_error(last_errno(), std::generic_category(), "duplicate");
    descriptor_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    if (descriptor_ < 0) {
        ::CloseHandle(copy);
        throw std::system_error(EMFILE, std::generic_category(), "descriptor");
    }
    if (::_lseeki64(descriptor_, 0, SEEK_SET) < 0) {
        ::_close(descriptor_);
        throw std::system_error(errno, std::generic_category(), "seek");
    }
}

RuntimeDescriptor::~RuntimeDescriptor() {
    if (owned_ && descriptor_ >= 0) ::_close(descriptor_);
}

// Windows takes this hint when a file is opened, not afterwards.
void advise_sequential(NativeFile) {}

}  // namespace razorezi::platform
