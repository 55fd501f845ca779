/*
 * Carries text into and out of paths byte for byte, and finds the running program through Linux's
 * /proc, with an empty path on failure.
 */
#include "platform/path_text.hpp"

namespace razorezi::platform {

std::filesystem::path path_of_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string utf8_of(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path executable_file() {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

}  // namespace razorezi::platform
