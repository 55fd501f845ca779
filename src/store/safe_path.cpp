#include "store/safe_path.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "app/config.hpp"

namespace razorezi {

namespace {

// The nine characters a stored name may not hold.
constexpr char FORBIDDEN_NAME_CHARS[] = "\\/:*?\"<>|";

// Symbolic links followed in one resolution before it counts as a loop.
constexpr int MAX_LINKS = 40;

// Byte length of the UTF-8 sequence led by `lead`; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Length of a leading drive designator (one character and ":"), or 0.
std::size_t drive_length(std::string_view text) {
    if (text.empty()) return 0;
    const std::size_t first = sequence_length(static_cast<unsigned char>(text[0]));
    if (text.size() > first && text[first] == ':') return first + 1;
    return 0;
}

// Splits at "/" and, when `backslash_separates`, at "\" too; empty
// components (repeated separators) are dropped.
std::vector<std::string> split_components(std::string_view text, bool backslash_separates) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool at_separator = i == text.size() || text[i] == '/' || (backslash_separates && text[i] == '\\');
        if (!at_separator) continue;
        if (i > start) parts.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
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

std::string join_absolute(const std::vector<std::string>& parts) {
    if (parts.empty()) return "/";
    std::string out;
    for (const auto& part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

// Follows every link along an absolute, normalised path, the way realpath
// does, except that the part past the first missing component is appended
// unchanged. nullopt on a link loop or any file-system error but "missing".
std::optional<std::vector<std::string>> resolve_links(const std::vector<std::string>& parts) {
    std::deque<std::string> pending(parts.begin(), parts.end());
    std::vector<std::string> resolved;
    int links = 0;
    bool missing = false;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!resolved.empty()) resolved.pop_back();
            continue;
        }
        if (missing) {
            resolved.push_back(std::move(part));
            continue;
        }
        resolved.push_back(part);
        const std::string current = join_absolute(resolved);
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return std::nullopt;
            missing = true;
            continue;
        }
        if (!S_ISLNK(st.st_mode)) continue;
        if (++links > MAX_LINKS) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
        const std::string_view link(target, static_cast<std::size_t>(length));
        resolved.pop_back();
        if (!link.empty() && link[0] == '/') resolved.clear();
        auto link_parts = split_components(link, false);
        pending.insert(pending.begin(), link_parts.begin(), link_parts.end());
    }
    return resolved;
}

bool within_limits(const std::vector<std::string>& parts) {
    std::size_t total = 0;
    for (const auto& part : parts) {
        if (part.size() > NAME_MAX) return false;
        total += part.size() + 1;
    }
    return total < PATH_MAX;
}

bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (path[i] != prefix[i]) return false;
    }
    return true;
}

// The joined path's components: relative text goes under the share folder,
// text with a leading separator stands for itself. nullopt for a drive
// designator, which names a drive that a POSIX share can never lie on.
std::optional<std::vector<std::string>> join_to_share(std::string_view rel_path,
                                                      const std::vector<std::string>& share) {
    if (drive_length(rel_path) > 0) return std::nullopt;
    auto parts = split_components(rel_path, true);
    if (rel_path[0] == '/' || rel_path[0] == '\\') return parts;
    std::vector<std::string> joined = share;
    joined.insert(joined.end(), parts.begin(), parts.end());
    return joined;
}

}  // namespace

std::optional<std::filesystem::path> safe_path(std::string_view rel_path) {
    if (!CONFIG.share_dir) return std::nullopt;
    const std::string& share_dir = *CONFIG.share_dir;
    if (rel_path.empty()) return std::filesystem::path(share_dir);
    if (rel_path.find('\0') != std::string_view::npos) return std::nullopt;

    const auto share = split_components(share_dir, false);
    const auto joined = join_to_share(rel_path, share);
    if (!joined) return std::nullopt;
    const auto normalised = normalise(*joined);
    if (!within_limits(normalised)) return std::nullopt;
    const auto resolved = resolve_links(normalised);
    if (!resolved || !within_limits(*resolved) || !starts_with(*resolved, share)) return std::nullopt;
    return std::filesystem::path(join_absolute(*resolved));
}

std::string sanitize_filename(std::string_view name) {
    std::string_view rest = name.substr(drive_length(name));
    const std::size_t last_separator = rest.find_last_of("/\\");
    if (last_separator != std::string_view::npos) rest.remove_prefix(last_separator + 1);

    std::string out;
    out.reserve(rest.size());
    for (const char c : rest) {
        const bool forbidden = std::string_view(FORBIDDEN_NAME_CHARS).find(c) != std::string_view::npos;
        out += forbidden || c == '\0' ? '_' : c;
    }
    const std::size_t first = out.find_first_not_of(". ");
    if (first == std::string::npos) return "file";
    const std::size_t last = out.find_last_not_of(". ");
    return out.substr(first, last - first + 1);
}

}  // namespace razorezi
