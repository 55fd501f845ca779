#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace razorezi::platform {

// The user's own configuration folder for this program (Linux:
// $XDG_CONFIG_HOME/razorezi, else ~/.config/razorezi; Windows:
// %APPDATA%\Razorezi), made when missing and then open to the user alone
// (0700; on Windows an ACL granting the owner only). Returns 0 or an errno
// value.
int config_folder(std::filesystem::path& folder);

// Writes `bytes` to `path` in one step (a temporary beside it, then a
// rename), readable and writable by the owner alone (0600; on Windows an
// ACL granting the owner only, inheritance cut). Returns 0 or an errno value.
int write_private_file(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole file at `path` into `bytes`. Returns 0 or an errno value.
int read_private_file(const std::filesystem::path& path, std::string& bytes);

// Whether the file at `path` can be read or written by its owner alone.
bool is_owner_only(const std::filesystem::path& path);

// Seals a secret so that only this user on this computer opens it again
// (Windows: DPAPI, CryptProtectData with the user's key; POSIX: the bytes
// as they are, the file's mode guards them). Returns 0 or an errno value
// (EINVAL when `sealed` was not made by seal_secret for this user).
int seal_secret(std::string_view secret, std::string& sealed);
int open_secret(std::string_view sealed, std::string& secret);

}  // namespace razorezi::platform
