/*
 * Converts text between UTF-8 and UTF-16, builds the path conversions on that, and finds the
 * running program's file. Both converters call Windows twice, first to measure the result and then
 * to fill a string of that size.
 */
#include "platform/path_text.hpp"

#include <windows.h>

#include <climits>
#include <vector>

namespace razorezi::platform {

std::wstring utf16_of(std::string_view text) {
    // The Windows calls take an int length and fail on 0, so empty and oversized text both give an
    // empty result.
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    // With an explicit length no terminator is counted: the two bytes of "é" give a size of 1.
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), wide);
    return out;
}

std::string utf8_of(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    const int narrow = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), narrow, nullptr, nullptr);
    return out;
}

std::filesystem::path path_of_utf8(std::string_view text) { return std::filesystem::path(utf16_of(text)); }

std::string utf8_of(const std::filesystem::path& path) { return utf8_of(std::wstring_view(path.native())); }

std::filesystem::path executable_file() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and so on, until it fits.
        if (length < buffer.size()) {
            std::error_code ec;
            auto file = std::filesystem::canonical(std::filesystem::path(std::wstring(buffer.data(), length)), ec);
            return ec ? std::filesystem::path(std::wstring(buffer.data(), length)) : file;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace razorezi::platform
