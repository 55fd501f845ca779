#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace razorezi {

// What an upload's Upload-Metadata says, as far as storing it goes.
struct UploadMetadata {
    std::string filename;  // as a multipart part's file name: folders included, "/" or "\" between them
    std::string dir;       // the open folder the upload was sent from, as /upload's "dir" field
    std::string batch;     // one id for every file of one choice; "" when none
    // Every pair as the client sent it, keys the server does not use
    // included, joined by ","; a HEAD gives it back as Upload-Metadata.
    std::string pairs;
};

// A batch id longer than this is refused: the page sends a short random id,
// and every batch id is kept in memory while its uploads are open.
inline constexpr std::size_t BATCH_ID_LIMIT = 128;
// Upload-Metadata longer than this is refused: it is kept with the upload
// until it ends. A folder path of 4,096 bytes in "filename" and another in
// "dir" come to 11 KiB in base64.
inline constexpr std::size_t UPLOAD_METADATA_LIMIT = 16 * 1024;

// Standard base64 (RFC 4648, "+" and "/"), padding optional; nullopt for
// any other character, misplaced padding or an impossible length.
std::optional<std::string> decode_base64(std::string_view text);

// The Upload-Metadata header: comma-separated pairs of a key and, after one
// space, its value in base64 (a key alone has the empty value); blank items
// are passed over. Keys are printable ASCII without blanks or commas, each
// given once. The keys "filename", "dir" and "batch" are taken (filename
// and dir as UTF-8, invalid bytes replaced), others ignored. nullopt when
// the header breaks these rules, is longer than UPLOAD_METADATA_LIMIT or
// the batch id is too long.
std::optional<UploadMetadata> parse_upload_metadata(std::string_view header);

}  // namespace razorezi
