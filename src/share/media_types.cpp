/*
 * Maps a file name to a media type through a constant table sorted by extension. media_type takes
 * the lower-cased extension from name_extension, finds its place by binary search and falls back
 * to DEFAULT_MEDIA_TYPE when there is no extension or no row for it. Only the last extension
 * counts, so "a.tar.gz" is looked up as ".gz" and gives "application/gzip". The table is fixed at
 * compile time and nothing here changes it.
 */
#include "share/media_types.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "share/file_kinds.hpp"

namespace razorezi {

namespace {

// `extension` is the search key, with its dot and in lower case; an upper-case key would pass the
// sort check below yet never be found, because names are lower-cased before the search.
struct MediaRow {
    std::string_view extension;
    std::string_view type;
};

// Sorted by extension for binary search (checked at compile time below).
constexpr std::array MEDIA_TYPES = {
    MediaRow{".3g2", "video/3gpp2"},
    MediaRow{".3gp", "video/3gpp"},
    MediaRow{".7z", "application/x-7z-compressed"},
    MediaRow{".aac", "audio/aac"},
    MediaRow{".aif", "audio/x-aiff"},
    MediaRow{".aifc", "audio/x-aiff"},
    MediaRow{".aiff", "audio/x-aiff"},
    MediaRow{".apk", "application/vnd.android.package-archive"},
    MediaRow{".avi", "video/x-msvideo"},
    MediaRow{".avif", "image/avif"},
    MediaRow{".bat", "text/plain"},
    MediaRow{".bin", "application/octet-stream"},
    MediaRow{".bmp", "image/bmp"},
    MediaRow{".bz2", "application/x-bzip2"},
    MediaRow{".c", "text/plain"},
    MediaRow{".cpp", "text/plain"},
    MediaRow{".css", "text/css"},
    MediaRow{".csv", "text/csv"},
    MediaRow{".doc", "application/msword"},
    MediaRow{".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    MediaRow{".eml", "message/rfc822"},
    MediaRow{".eot", "application/vnd.ms-fontobject"},
    MediaRow{".epub", "application/epub+zip"},
    MediaRow{".exe", "application/octet-stream"},
    MediaRow{".flac", "audio/flac"},
    MediaRow{".flv", "video/x-flv"},
    MediaRow{".gif", "image/gif"},
    MediaRow{".gz", "application/gzip"},
    MediaRow{".h", "text/plain"},
    MediaRow{".heic", "image/heic"},
    MediaRow{".heif", "image/heif"},
    MediaRow{".htm", "text/html"},
    MediaRow{".html", "text/html"},
    MediaRow{".ico", "image/vnd.microsoft.icon"},
    MediaRow{".ics", "text/calendar"},
    MediaRow{".iso", "application/x-iso9660-image"},
    MediaRow{".jar", "application/java-archive"},
    MediaRow{".jpe", "image/jpeg"},
    MediaRow{".jpeg", "image/jpeg"},
    MediaRow{".jpg", "image/jpeg"},
    MediaRow{".js", "application/javascript"},
    MediaRow{".json", "application/json"},
    MediaRow{".key", "application/vnd.apple.keynote"},
    MediaRow{".log", "text/plain"},
    MediaRow{".m3u", "audio/x-mpegurl"},
    MediaRow{".m3u8", "application/vnd.apple.mpegurl"},
    MediaRow{".m4a", "audio/mp4"},
    MediaRow{".m4v", "video/mp4"},
    MediaRow{".md", "text/markdown"},
    MediaRow{".mid", "audio/midi"},
    MediaRow{".midi", "audio/midi"},
    MediaRow{".mjs", "application/javascript"},
    MediaRow{".mkv", "video/x-matroska"},
    MediaRow{".mov", "video/quicktime"},
    MediaRow{".mp2", "audio/mpeg"},
    MediaRow{".mp3", "audio/mpeg"},
    MediaRow{".mp4", "video/mp4"},
    MediaRow{".mpeg", "video/mpeg"},
    MediaRow{".mpg", "video/mpeg"},
    MediaRow{".odp", "application/vnd.oasis.opendocument.presentation"},
    MediaRow{".ods", "application/vnd.oasis.opendocument.spreadsheet"},
    MediaRow{".odt", "application/vnd.oasis.opendocument.text"},
    MediaRow{".oga", "audio/ogg"},
    MediaRow{".ogg", "audio/ogg"},
    MediaRow{".ogv", "video/ogg"},
    MediaRow{".opus", "audio/opus"},
    MediaRow{".otf", "font/otf"},
    MediaRow{".pdf", "application/pdf"},
    MediaRow{".png", "image/png"},
    MediaRow{".ppt", "application/vnd.ms-powerpoint"},
    MediaRow{".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    MediaRow{".ps", "application/postscript"},
    MediaRow{".py", "text/x-python"},
    MediaRow{".rar", "application/vnd.rar"},
    MediaRow{".rtf", "application/rtf"},
    MediaRow{".sh", "application/x-sh"},
    MediaRow{".srt", "text/plain"},
    MediaRow{".svg", "image/svg+xml"},
    MediaRow{".tar", "application/x-tar"},
    MediaRow{".tgz", "application/gzip"},
    MediaRow{".tif", "image/tiff"},
    MediaRow{".tiff", "image/tiff"},
    MediaRow{".tsv", "text/tab-separated-values"},
    MediaRow{".ttf", "font/ttf"},
    MediaRow{".txt", "text/plain"},
    MediaRow{".vcf", "text/vcard"},
    MediaRow{".vtt", "text/vtt"},
    MediaRow{".wasm", "application/wasm"},
    MediaRow{".wav", "audio/wav"},
    MediaRow{".weba", "audio/webm"},
    MediaRow{".webm", "video/webm"},
    MediaRow{".webmanifest", "application/manifest+json"},
    MediaRow{".webp", "image/webp"},
    MediaRow{".wma", "audio/x-ms-wma"},
    MediaRow{".wmv", "video/x-ms-wmv"},
    MediaRow{".woff", "font/woff"},
    MediaRow{".woff2", "font/woff2"},
    MediaRow{".xls", "application/vnd.ms-excel"},
    MediaRow{".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    MediaRow{".xml", "text/xml"},
    MediaRow{".xz", "application/x-xz"},
    MediaRow{".yaml", "application/yaml"},
    MediaRow{".yml", "application/yaml"},
    MediaRow{".zip", "application/zip"},
    MediaRow{".zst", "application/zstd"},
};

// A row added out of order stops the build here instead of making lookups miss at run time. The
// order is by character code, so digits come before letters (".7z" before ".aac") and a prefix
// before its longer forms (".m3u" before ".m3u8"). Equal neighbours pass the check, and the search
// would then find only the first of them.
static_assert(std::is_sorted(MEDIA_TYPES.begin(), MEDIA_TYPES.end(),
                             [](const MediaRow& a, const MediaRow& b) { return a.extension < b.extension; }));

}  // namespace

// The returned view points at a string literal, so it stays valid after `name` and the local
// `extension` are gone.
std::string_view media_type(std::string_view name) {
    const std::string extension = name_extension(name);
    // Covers names such as "README", ".profile" and "name.", for which name_extension returns
    // nothing.
    if (extension.empty()) return DEFAULT_MEDIA_TYPE;
    // Finds the first row whose extension is not less than the wanted one, which is the match if
    // there is one. The comparison must order rows exactly as the static_assert does, or the
    // binary search could skip over a row that exists.
    const auto* row = std::lower_bound(MEDIA_TYPES.begin(), MEDIA_TYPES.end(), extension,
                                       [](const MediaRow& r, const std::string& e) { return r.extension < e; });
    // lower_bound gives a position, not a match: ".jp" lands on ".jpe" and must be rejected by the
    // comparison, while ".zzz" sorts after ".zst" and lands on end(), which has to be tested first
    // because it cannot be dereferenced.
    if (row == MEDIA_TYPES.end() || row->extension != extension) return DEFAULT_MEDIA_TYPE;
    return row->type;
}

}  // namespace razorezi
