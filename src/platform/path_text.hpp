#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace razorezi::platform {

// Paths are UTF-8 text inside the program; these convert at the system's
// edge (UTF-16 on Windows, bytes as they are on POSIX systems).
std::filesystem::path path_of_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

#if defined(_WIN32)
// Whether "\\" separates the components of the system's own paths, and the
// separator the system writes.
inline constexpr bool BACKSLASH_SEPARATES = true;
inline constexpr char PATH_SEPARATOR = '\\';

// UTF-8 to UTF-16 and back for the Windows API; invalid sequences become U+FFFD.
std::wstring utf16_of(std::string_view text);
std::string utf8_of(std::wstring_view text);
#else
inline constexpr bool BACKSLASH_SEPARATES = false;
inline constexpr char PATH_SEPARATOR = '/';
#endif

// The running program's own file, links resolved; empty when unknown.
std::filesystem::path executable_file();

}  // namespace razorezi::platform
