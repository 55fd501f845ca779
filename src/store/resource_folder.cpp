/*
 * Finds the running executable's folder once and keeps it, falling back to the working directory
 * when /proc/self/exe cannot be resolved.
 */
#include "store/resource_folder.hpp"

namespace razorezi {

namespace {

std::filesystem::path locate_executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path();
    return exe.parent_path();
}

}  // namespace

const std::filesystem::path& script_dir() {
    static const std::filesystem::path dir = locate_executable_dir();
    return dir;
}

}  // namespace razorezi
