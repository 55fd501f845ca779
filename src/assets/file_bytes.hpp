#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace razorezi {

// The whole content of a file; nullopt when nothing exists at `path`.
// Throws std::system_error when it exists but cannot be read.
std::optional<std::string> read_file_if_exists(const std::filesystem::path& path);

// Writes `bytes` to `path` through a temporary file beside it, so a reader
// never sees a half-written file. Throws std::system_error on failure.
void write_file_atomically(const std::filesystem::path& path, const std::string& bytes);

}  // namespace razorezi
