/*
 * Loads whole files into memory and replaces files by way of a temporary one in the same
 * directory. The create, open, write, close and replace calls return an errno value, 0 for
 * success, and a non-zero one ends up in a std::system_error that names the target path.
 */
#include "assets/file_bytes.hpp"

#include <cerrno>
#include <system_error>

#include "platform/file_io.hpp"
#include "platform/file_read.hpp"
#include "platform/path_text.hpp"

namespace razorezi {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::string& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

// A new file beside `path`, under a name no other file holds.
platform::UniqueFile create_beside(const std::string& path, std::string& temp_name) {
    platform::UniqueFile file;
    for (int attempt = 0;; ++attempt) {
        temp_name = path + ".new-" + std::to_string(attempt);
        const int error = platform::create_path(temp_name, file);
        if (error == 0) return file;
        // Only a taken name leads to another try, from .new-0 up to .new-99; after that the EEXIST
        // itself is reported.
        if (error != EEXIST || attempt == 99) fail(error, "cannot create a file beside", path);
    }
}

}  // namespace

std::optional<std::string> read_file_if_exists(const std::filesystem::path& path) {
    const std::string text = platform::utf8_of(path);
    platform::UniqueFile file;
    if (const int error = platform::open_path_for_reading(text, file); error != 0) {
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;
        fail(error, "cannot open", text);
    }
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        // The bytes gathered so far double as the read offset, so a short read simply continues
        // where it ended.
        const std::size_t got = platform::read_at(file.get(), chunk, sizeof chunk, bytes.size());
        if (got == 0) return bytes;
        bytes.append(chunk, got);
    }
}

void write_file_atomically(const std::filesystem::path& path, const std::string& bytes) {
    const std::string text = platform::utf8_of(path);
    std::string temp_name;
    platform::UniqueFile file = create_beside(text, temp_name);
    int error = platform::write_all(file.get(), bytes);
    // The close comes before the replacement, so an error that first shows up at close leaves the
    // old file in place.
    if (error == 0) error = platform::close_reporting(file);
    if (error == 0) error = platform::replace_path(temp_name, text);
    if (error != 0) {
        file.reset();
        platform::remove_path(temp_name);
        fail(error, "cannot write", text);
    }
}

}  // namespace razorezi
