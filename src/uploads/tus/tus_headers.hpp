#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace razorezi {

// The resumable-upload protocol's fixed values and the parsing of its
// request headers.

// Where uploads are created; each upload lives at this path + its id.
inline constexpr std::string_view TUS_PATH = "/api/tus/";
// The one protocol version served; every reply says it in Tus-Resumable.
inline constexpr std::string_view TUS_VERSION = "1.0.0";
// The extensions served, as OPTIONS lists them.
inline constexpr std::string_view TUS_EXTENSIONS = "creation,creation-with-upload,termination,expiration";
// The media type of every body of upload bytes.
inline constexpr std::string_view OFFSET_STREAM = "application/offset+octet-stream";

// Upload-Length and Upload-Offset: a decimal number of bytes, digits only
// (blanks around them allowed), that fits in 63 bits; nullopt otherwise.
std::optional<std::uint64_t> parse_byte_count(std::string_view value);

// Whether a Content-Type names the upload-bytes media type (letter case
// and parameters aside).
bool is_offset_stream(std::string_view content_type);

}  // namespace razorezi
