/*
 * Finds the running executable's folder once and hands out that same path by reference; the
 * current directory stands in when no executable path is known.
 */
#include "assets/resource_folder.hpp"

#include "platform/path_text.hpp"

namespace razorezi {

namespace {

std::filesystem::path locate_executable_dir() {
    const auto exe = platform::executable_file();
    if (exe.empty()) return std::filesystem::current_path();
    return exe.parent_path();
}

}  // namespace

const std::filesystem::path& script_dir() {
    static const std::filesystem::path dir = locate_executable_dir();
    return dir;
}

}  // namespace razorezi
