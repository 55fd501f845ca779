/*
 * Works on folder entries through handles: most operations take an open folder and one name, and
 * open_relative has NtCreateFile resolve that name inside that folder, so a folder renamed
 * meanwhile doesn't redirect them. An Open value carries access, sharing and options, and each
 * operation changes only what it needs. Functions that can fail return 0 or an errno value. Where
 * a full path is needed, final_path asks the system for the handle's present one; open_parent and
 * the check before a removal build on it.
 */
#include "platform/folder_ops.hpp"

#include <windows.h>
#include <winioctl.h>
#include <winternl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/path_text.hpp"
#include "platform/win/error_codes.hpp"
#include "platform/win/win_status.hpp"

namespace razorezi::platform {

namespace {

// NtCreateFile's options, where the headers lack them.
constexpr ULONG OPEN_AS_FOLDER = 0x00000001;          // FILE_DIRECTORY_FILE
// Makes calls on the handle wait for their result. NtCreateFile accepts it only together with
// SYNCHRONIZE access, which is why each access mask here includes that right.
constexpr ULONG SYNCHRONOUS = 0x00000020;             // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG OPEN_AS_FILE = 0x00000040;            // FILE_NON_DIRECTORY_FILE
constexpr ULONG FOR_BACKUP = 0x00004000;              // FILE_OPEN_FOR_BACKUP_INTENT
// Without this option the system follows a link and opens its target.
constexpr ULONG OPEN_LINK_ITSELF = 0x00200000;        // FILE_OPEN_REPARSE_POINT
constexpr ULONG DISPOSITION_OPEN = 1;                 // FILE_OPEN
constexpr ULONG DISPOSITION_CREATE = 2;               // FILE_CREATE
// FileDispositionInfoEx (Windows 10 1607), where the headers lack it.
constexpr auto DISPOSITION_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD DISPOSITION_DELETE = 0x1;
constexpr DWORD DISPOSITION_POSIX = 0x2;
// Passed to the system as raw bytes, so it must stay a single 32-bit flags word.
struct DispositionEx {
    DWORD flags;
};
constexpr ULONG SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Characters no Windows name may hold; ":" would name a stream of a file.
bool usable_name(const std::wstring& name) {
    // The native call gets the name without Win32's path cleanup, so "." and ".." are refused here
    // and not resolved.
    if (name.empty() || name == L"." || name == L"..") return false;
    for (const wchar_t c : name) {
        if (c < 32 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
            c == L'>' || c == L'|')
            return false;
    }
    return true;
}

// The defaults open an existing file or folder for its attributes only, follow links and let
// others do anything with the entry meanwhile.
struct Open {
    ACCESS_MASK access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    ULONG share = SHARE_ALL;
    ULONG disposition = DISPOSITION_OPEN;
    ULONG options = SYNCHRONOUS | FOR_BACKUP;
    ULONG attributes = FILE_ATTRIBUTE_NORMAL;
};

// Opens `name` relative to the folder handle `folder`: the system resolves
// nothing but that one name inside that very folder.
int open_relative(NativeFile folder, const std::string& name, const Open& how, UniqueFile& out) {
    std::wstring wide = utf16_of(name);
    // An empty name answers like a missing entry, a forbidden one like a bad argument.
    if (!usable_name(wide)) return name.empty() ? ENOENT : EINVAL;
    UNICODE_STRING object_name{};
    object_name.Buffer = wide.data();
    // UNICODE_STRING lengths count bytes and leave out the terminator: "abc" has length 6.
    object_name.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    object_name.MaximumLength = object_name.Length;
    // The limit counts UTF-16 units. It also ensures that the byte length in use is at most 510
    // and fits its 16-bit field.
    if (wide.size() > 255) return ENAMETOOLONG;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, static_cast<HANDLE>(folder), nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status = ::NtCreateFile(&handle, how.access, &attributes, &io, nullptr, how.attributes, how.share,
                                           how.disposition, how.options, nullptr, 0);
    if (!NT_SUCCESS(status)) return errno_of_status(status);
    out.reset(handle);
    return 0;
}

// A path for the wide Windows calls that takes no length limit.
std::wstring long_path(const std::string& path) {
    // "C:/a/b" becomes "\\?\C:\a\b" and "//srv/share" becomes "\\?\UNC\srv\share". The prefix
    // turns off Windows' own path cleanup, so slashes must be turned first, and the path must
    // already be absolute and free of "..".
    std::wstring wide = utf16_of(path);
    for (auto& c : wide) {
        if (c == L'/') c = L'\\';
    }
    if (wide.starts_with(L"\\\\?\\")) return wide;
    if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
    return L"\\\\?\\" + wide;
}

// The reparse data of a symbolic link or junction, as the headers of the
// driver kit describe it.
struct LinkData {
    // These fields take 16 bytes. The offsets and lengths count bytes, not characters, and offsets
    // start at the path buffer that follows.
    ULONG tag;
    USHORT data_length;
    USHORT reserved;
    USHORT substitute_offset;
    USHORT substitute_length;
    USHORT print_offset;
    USHORT print_length;
};

// Whether the open entry's own path is `name` inside `folder`.
bool lies_at(NativeFile entry, NativeFile folder, const std::string& name) {
    std::string entry_path;
    std::string folder_path;
    if (final_path(entry, entry_path) != 0 || final_path(folder, folder_path) != 0) return false;
    // Splits "C:\data\x.txt" into "C:\data" and "x.txt". A drive's root reads "C:\", so the
    // folder's closing backslash is dropped before the two are compared.
    const auto cut = entry_path.find_last_of('\\');
    if (cut == std::string::npos) return false;
    return same_name(std::string_view(entry_path).substr(0, cut), folder_path.ends_with('\\')
                         ? std::string_view(folder_path).substr(0, folder_path.size() - 1)
                         : std::string_view(folder_path)) &&
           same_name(std::string_view(entry_path).substr(cut + 1), name);
}

}  // namespace

int open_folder_path(const std::string& path, UniqueFile& out) {
    // CreateFileW opens folders only with FILE_FLAG_BACKUP_SEMANTICS. A link at the end of the
    // path is followed, since no reparse flag is given.
    return opened(::CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                  out);
}

// A link is opened as itself, so its status and target can be read; open_entry_followed opens what
// it points to.
int open_entry(NativeFile folder, const std::string& name, UniqueFile& out) {
    Open how;
    how.options |= OPEN_LINK_ITSELF;
    return open_relative(folder, name, how, out);
}

int open_entry_followed(NativeFile folder, const std::string& name, UniqueFile& out) {
    return open_relative(folder, name, Open{}, out);
}

int duplicate(NativeFile file, UniqueFile& out) {
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, static_cast<HANDLE>(file), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return last_errno();
    out.reset(copy);
    return 0;
}

// When the open fails, `status` is left untouched; list_folder relies on this for dangling links.
int status_at(NativeFile folder, const std::string& name, bool follow_link, EntryStatus& status) {
    UniqueFile entry;
    const int error = follow_link ? open_entry_followed(folder, name, entry) : open_entry(folder, name, entry);
    if (error != 0) return error;
    return status_of(entry.get(), status);
}

int read_link(NativeFile link, std::string& target) {
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(static_cast<HANDLE>(link), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &got, nullptr))
        return last_errno();
    // Shorter data would leave the fields read below unfilled.
    if (got < sizeof(LinkData)) return EINVAL;
    const auto* data = reinterpret_cast<const LinkData*>(buffer.data());
    if (!is_link_tag(data->tag)) return EINVAL;
    // A symbolic link's path buffer starts after a flags word; a junction's
    // right after the offsets.
    const std::size_t path_start = sizeof(LinkData) + (data->tag == IO_REPARSE_TAG_SYMLINK ? sizeof(ULONG) : 0);
    const bool has_print = data->print_length > 0;
    // The print name is the readable form and is preferred; the substitute name serves when it is
    // empty. For a symbolic link with a print offset of 0, the text starts at byte 16 + 4 + 0 =
    // 20.
    const std::size_t offset = path_start + (has_print ? data->print_offset : data->substitute_offset);
    const std::size_t length = has_print ? data->print_length : data->substitute_length;
    // The offset and length come from the reparse data itself, so they are checked against the
    // bytes received before the text is read.
    if (offset + length > got) return EINVAL;
    std::wstring text(reinterpret_cast<const wchar_t*>(buffer.data() + offset), length / sizeof(wchar_t));
    if (text.starts_with(L"\\??\\")) text.erase(0, 4);
    target = utf8_of(std::wstring_view(text));
    return 0;
}

int final_path(NativeFile file, std::string& path) {
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(static_cast<HANDLE>(file), wide.data(),
                                                         static_cast<DWORD>(wide.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return last_errno();
        // On success the length leaves out the terminator and is below the buffer's size.
        // Otherwise it is the size needed, and the loop asks again, as the path may have grown in
        // between.
        if (length < wide.size()) {
            wide.resize(length);
            break;
        }
        wide.resize(length + 1);
    }
    // The UNC form is tested first because it also starts with the shorter prefix.
    // "\\?\UNC\srv\share" becomes "\\srv\share".
    if (wide.starts_with(L"\\\\?\\UNC\\")) wide = L"\\\\" + wide.substr(8);
    else if (wide.starts_with(L"\\\\?\\")) wide.erase(0, 4);
    path = utf8_of(std::wstring_view(wide));
    return 0;
}

int open_for_reading(NativeFile folder, const std::string& name, UniqueFile& out) {
    Open how;
    how.access = GENERIC_READ | SYNCHRONIZE;
    // OPEN_AS_FILE makes a folder fail here, and a link is opened as itself, so its target's
    // content is not read by mistake.
    how.options = SYNCHRONOUS | OPEN_AS_FILE | OPEN_LINK_ITSELF;
    return open_relative(folder, name, how, out);
}

// Entries are opened for attributes only, which doesn't allow listing. Reopening by handle adds
// that right without looking up the name again.
int open_for_listing(NativeFile entry, UniqueFile& out) {
    return opened(::ReOpenFile(static_cast<HANDLE>(entry), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               SHARE_ALL, FILE_FLAG_BACKUP_SEMANTICS),
                  out);
}

// Appends to `items` without clearing it; after a failure it keeps the entries gathered so far.
int list_folder(NativeFile folder, ItemDetail detail, std::vector<FolderItem>& items) {
    std::vector<char> buffer(64 * 1024);
    // The first call restarts the listing, so a handle that was listed before starts from the top.
    // Later calls must use the plain kind, or they would return the first batch forever.
    FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(static_cast<HANDLE>(folder), kind, buffer.data(),
                                            static_cast<DWORD>(buffer.size()))) {
            const DWORD error = ::GetLastError();
            // Running out of entries is how a listing normally ends.
            return error == ERROR_NO_MORE_FILES ? 0 : errno_of(error);
        }
        kind = FileFullDirectoryInfo;
        for (std::size_t at = 0;;) {
            // Records have varying lengths and are chained by byte offsets within the buffer; an
            // offset of 0 marks the batch's last one.
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + at);
            const std::wstring_view wide(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (wide != L"." && wide != L"..") {
                FolderItem item;
                item.name = utf8_of(wide);
                // With a reparse point, EaSize holds its tag.
                const DWORD tag = (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? entry->EaSize : 0;
                item.status.kind = kind_of(entry->FileAttributes, tag);
                // The size of a folder is given as 0, whatever the file system reports.
                item.status.size = item.status.is_folder() ? 0 : static_cast<std::uint64_t>(entry->EndOfFile.QuadPart);
                item.status.modified_ns = unix_ns_of(entry->LastWriteTime.QuadPart);
                item.kind_known = true;
                if (detail == ItemDetail::status_beyond && item.status.is_link()) {
                    // The target's status replaces the link's own. A failure is kept with this
                    // item, so one dangling link doesn't end the listing.
                    item.status_error = status_at(folder, item.name, true, item.status);
                    item.kind_known = item.status_error == 0;
                }
                items.push_back(std::move(item));
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
}

// CREATE fails on a taken name, so success means this call made the folder.
int make_folder(NativeFile folder, const std::string& name) {
    Open how;
    how.access = FILE_LIST_DIRECTORY | SYNCHRONIZE;
    how.disposition = DISPOSITION_CREATE;
    how.options = SYNCHRONOUS | OPEN_AS_FOLDER;
    UniqueFile made;
    return open_relative(folder, name, how, made);
}

int create_new_file(NativeFile folder, const std::string& name, UniqueFile& out) {
    Open how;
    how.access = GENERIC_WRITE | SYNCHRONIZE;
    // No write sharing: while the new file is open, others can read, rename or delete it but not
    // write to it.
    how.share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    how.disposition = DISPOSITION_CREATE;
    how.options = SYNCHRONOUS | OPEN_AS_FILE;
    return open_relative(folder, name, how, out);
}

// Opens an existing file without cutting its content. A link is opened as itself and then refused
// with ELOOP, so a write can't land in a file elsewhere; `out` is emptied in that case.
int open_for_writing(NativeFile folder, const std::string& name, UniqueFile& out) {
    Open how;
    how.access = FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    how.share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    how.options = SYNCHRONOUS | OPEN_AS_FILE | OPEN_LINK_ITSELF;
    if (const int error = open_relative(folder, name, how, out); error != 0) return error;
    EntryStatus status;
    if (const int error = status_of(out.get(), status); error != 0 || !status.is_file()) {
        out.reset();
        return error != 0 ? error : ELOOP;
    }
    return 0;
}

// A rename by handle: the new name is given relative to the target folder's
// handle, and ReplaceIfExists stays FALSE, so a taken name fails. Asked of
// NtSetInformationFile itself: SetFileInformationByHandle may read the name
// as a path of its own (wine's turns it into a full path, which beside a
// folder handle is refused as an invalid parameter).
int move_entry_new(NativeFile from, const std::string& name, NativeFile to, const std::string& to_name) {
    // Checked here because the new name doesn't go through open_relative; a separator in it would
    // reach beyond the target folder.
    const std::wstring wide = utf16_of(to_name);
    if (!usable_name(wide)) return EINVAL;
    Open how;
    // Renaming by handle needs the DELETE right. OPEN_LINK_ITSELF makes a link move as a link, not
    // its target.
    how.access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    how.options = SYNCHRONOUS | OPEN_LINK_ITSELF;
    UniqueFile entry;
    if (const int error = open_relative(from, name, how, entry); error != 0) return error;
    const std::size_t name_bytes = wide.size() * sizeof(wchar_t);
    // The structure already has room for one character, so this is slightly more than needed. The
    // name goes in without a terminator, as its length is given in bytes.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + name_bytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = static_cast<HANDLE>(to);
    rename->FileNameLength = static_cast<ULONG>(name_bytes);
    std::memcpy(rename->FileName, wide.data(), name_bytes);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtSetInformationFile(static_cast<HANDLE>(entry.get()), &io, rename,
                                                   static_cast<ULONG>(buffer.size()), FileRenameInformation);
    return NT_SUCCESS(status) ? 0 : errno_of_status(status);
}

int remove_entry(NativeFile folder, const std::string& name, EntryKind kind) {
    Open how;
    how.access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    // Asking for a folder makes the open fail on a file; the opposite case is tested below, as a
    // file's kind needs its status.
    how.options = SYNCHRONOUS | FOR_BACKUP | OPEN_LINK_ITSELF | (kind == EntryKind::folder ? OPEN_AS_FOLDER : 0);
    UniqueFile entry;
    if (const int error = open_relative(folder, name, how, entry); error != 0) return error;
    if (kind == EntryKind::file) {
        EntryStatus status;
        if (status_of(entry.get(), status) == 0 && status.is_folder()) return EISDIR;
    }
    // What was opened must be the entry itself. Windows opens a link as the
    // link here; wine opens what a POSIX link names, and removing that would
    // remove a file elsewhere, so such an entry is refused.
    if (!lies_at(entry.get(), folder, name)) return EACCES;
    // POSIX semantics free the name at once, even while another program
    // still has the file open with delete sharing; older systems mark it.
    DispositionEx posix{DISPOSITION_DELETE | DISPOSITION_POSIX};
    // Success ends here. On failure, such as a system that doesn't know this class, the older call
    // below is tried.
    if (::SetFileInformationByHandle(static_cast<HANDLE>(entry.get()), DISPOSITION_INFO_EX, &posix, sizeof posix))
        return 0;
    FILE_DISPOSITION_INFO marked{};
    // This only marks the file; its name stays taken until the last handle to it is closed.
    marked.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(static_cast<HANDLE>(entry.get()), FileDispositionInfo, &marked, sizeof marked))
        return last_errno();
    return 0;
}

int open_parent(NativeFile folder, UniqueFile& out) {
    std::string path;
    if (const int error = final_path(folder, path); error != 0) return error;
    const auto cut = path.find_last_of('\\');
    if (cut == std::string::npos) return ENOENT;
    // "C:\a" is cut to "C:", which names the drive's current folder and not its root, so the
    // backslash is put back. A drive's root therefore gives itself as its parent.
    path.resize(cut);
    if (path.size() == 2 && path[1] == ':') path += '\\';  // a drive's root
    return opened(::CreateFileW(long_path(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                SHARE_ALL, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                  out);
}

// Compares UTF-16 units with case ignored and independent of language: "Readme.TXT" equals
// "readme.txt".
bool same_name(std::string_view a, std::string_view b) {
    const std::wstring wa = utf16_of(a);
    const std::wstring wb = utf16_of(b);
    return ::CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()),
                                  TRUE) == CSTR_EQUAL;
}

// Counts UTF-16 units, not bytes: 200 letters "é" take 400 bytes in UTF-8 but 200 units, and fit.
bool name_fits(std::string_view name) { return utf16_of(name).size() <= 255; }

// UTF-8 never takes fewer bytes than UTF-16 takes units, so a byte count errs on the strict side.
bool path_fits(std::size_t bytes) { return bytes < 32767; }

}  // namespace razorezi::platform
