/*
 * Works out from text alone which components a client's path stands for. share_components takes
 * off the drive, splits the rest, joins it to the share's own components, applies "." and "..",
 * and only then tests that the result still begins with the share. That order matters, since the
 * test would mean nothing while a ".." was left. sanitize_filename stands apart and treats a
 * single name for storing.
 */
#include "share/share_path.hpp"

#include "platform/folder_ops.hpp"

namespace razorezi {

namespace {

// The nine characters a stored name may not hold.
constexpr char FORBIDDEN_NAME_CHARS[] = "\\/:*?\"<>|";

// Byte length of the UTF-8 sequence led by `lead`; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    // Bytes from 0xF8 up fail the first test and arrive here, where they count as stray, as do the
    // continuation bytes 0x80 to 0xBF further down.
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Drops "." components and lets each ".." remove the one before it; ".." at
// the root stays at the root.
std::vector<std::string> normalise(const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    return out;
}

// Compares whole components, so "srv/public" does not begin with "srv/pub". An empty prefix
// matches every path.
bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!platform::same_name(path[i], prefix[i])) return false;
    }
    return true;
}

}  // namespace

std::size_t drive_length(std::string_view text) {
    if (text.empty()) return 0;
    // The designator is one character but maybe several bytes: "C:" gives 2, and a two-byte letter
    // before the colon gives 3.
    const std::size_t first = sequence_length(static_cast<unsigned char>(text[0]));
    if (text.size() > first && text[first] == ':') return first + 1;
    return 0;
}

std::vector<std::string> split_components(std::string_view text, bool backslash_separates) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs one step past the last character so that the end closes the final component; the size
    // test comes first and keeps text[i] in range. "a//b/" gives "a" and "b".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool at_separator = i == text.size() || text[i] == '/' || (backslash_separates && text[i] == '\\');
        if (!at_separator) continue;
        if (i > start) parts.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

bool within_path_limits(const std::vector<std::string>& share, const std::vector<std::string>& inside) {
    std::size_t total = 0;
    for (const auto* parts : {&share, &inside}) {
        for (const auto& part : *parts) {
            if (!platform::name_fits(part)) return false;
            // The extra 1 is the separator before each component: share "/srv/pub" with "a" inside
            // gives 4 + 4 + 2 = 10, the length of "/srv/pub/a".
            total += part.size() + 1;
        }
    }
    return platform::path_fits(total);
}

std::optional<std::vector<std::string>> share_components(std::string_view rel_path,
                                                         const std::vector<std::string>& share) {
    if (rel_path.find('\0') != std::string_view::npos) return std::nullopt;
    // A drive designator must name the share's own drive (a POSIX share
    // lies on none); after it, a separator starts from the drive's root and
    // anything else goes under the share folder.
    const std::size_t drive = drive_length(rel_path);
    if (drive > 0 && (share.empty() || !platform::same_name(rel_path.substr(0, drive), share.front())))
        return std::nullopt;
    const std::string_view rest = rel_path.substr(drive);
    const auto parts = split_components(rest, true);
    const bool absolute = !rest.empty() && (rest[0] == '/' || rest[0] == '\\');
    std::vector<std::string> joined = absolute ? std::vector<std::string>{} : share;
    // The split saw only the text after the drive, so the share's drive is put back; otherwise
    // "/pub/a" could never match a share at "C:", "pub".
    if (absolute && drive_length(share.empty() ? std::string() : share.front()) > 0) joined.push_back(share.front());
    joined.insert(joined.end(), parts.begin(), parts.end());
    auto normalised = normalise(joined);
    // For a share at "srv", "pub", the path "../x" becomes "srv", "x" and is refused, while
    // "../pub/x" comes back inside and is accepted as "x".
    if (!starts_with(normalised, share)) return std::nullopt;
    // Leaves only what lies below the share folder, an empty list when the path names the share
    // folder itself.
    normalised.erase(normalised.begin(), normalised.begin() + static_cast<std::ptrdiff_t>(share.size()));
    if (!within_path_limits(share, normalised)) return std::nullopt;
    return normalised;
}

std::string sanitize_filename(std::string_view name) {
    std::string_view rest = name.substr(drive_length(name));
    const std::size_t last_separator = rest.find_last_of("/\\");
    if (last_separator != std::string_view::npos) rest.remove_prefix(last_separator + 1);

    std::string out;
    out.reserve(rest.size());
    for (const char c : rest) {
        const bool forbidden = std::string_view(FORBIDDEN_NAME_CHARS).find(c) != std::string_view::npos;
        // Replaced byte by byte, which leaves multi-byte characters whole, since the bytes of
        // these are all above the ASCII range.
        out += forbidden || c == '\0' ? '_' : c;
    }
    // Trimming comes after the replacement. A name of only dots and spaces, or an empty one as in
    // "dir/", becomes "file"; "C:\docs\a?.txt" becomes "a_.txt".
    const std::size_t first = out.find_first_not_of(". ");
    if (first == std::string::npos) return "file";
    const std::size_t last = out.find_last_not_of(". ");
    return out.substr(first, last - first + 1);
}

}  // namespace razorezi
