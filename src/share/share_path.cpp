/*
 * Holds the rules for paths and names as text; comparing names and judging lengths is left to the
 * platform functions. share_components ties the path helpers together: it takes off a drive
 * designator, splits the rest, puts it under the share's own components, normalises, and accepts
 * the result only if it still begins with the share. For single names there are two treatments:
 * name_refusal gives a reason to reject one, sanitize_filename repairs it.
 */
#include "share/share_path.hpp"

#include <array>

#include "platform/folder_ops.hpp"
#include "text/utf8.hpp"

namespace razorezi {

namespace {

// The nine characters a stored name may not hold.
constexpr char FORBIDDEN_NAME_CHARS[] = "\\/:*?\"<>|";

// Byte length of the UTF-8 sequence led by `lead`; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up lead no sequence and count as 1.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Drops "." components and lets each ".." remove the one before it; ".." at
// the root stays at the root.
std::vector<std::string> normalise(const std::vector<std::string>& parts) {
    // The input includes the share's own components, so ".." can remove those too; starts_with in
    // share_components then decides. Under {"srv", "share"}, "../x" becomes {"srv", "x"} and is
    // refused, while "../share/x" is accepted.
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

// Compares whole components, so "docs2" does not lie below "docs". An empty prefix matches every
// path, which puts everything below the share folder "".
bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!platform::same_name(path[i], prefix[i])) return false;
    }
    return true;
}

// The device names Windows keeps for itself in every folder, whatever follows a dot.
constexpr std::array<std::string_view, 22> RESERVED_DEVICE_NAMES = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        const std::size_t length = decode_utf8_at(text, at, code_point);
        // Must return here: advancing by 0 would keep the loop on the same byte forever.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Whether the name, up to its first dot and without trailing spaces, is a reserved device name.
bool is_reserved_device_name(std::string_view name) {
    // "nul .txt" is cut to "nul ", then "nul", then raised to "NUL" and matched. A name without a
    // dot is taken whole.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const auto reserved : RESERVED_DEVICE_NAMES) {
        if (stem == reserved) return true;
    }
    return false;
}

bool has_control_character(std::string_view name) {
    for (const char c : name) {
        // Without the cast, bytes of non-ASCII letters would be negative where char is signed, and
        // would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> name_refusal(std::string_view name) {
    // The first rule that fails supplies the message. Emptiness has to be tested first, since
    // front() and back() below need at least one character.
    if (name.empty()) return "A name cannot be empty";
    if (name == "." || name == "..") return "A name cannot be . or ..";
    if (name.find_first_of("/\\") != std::string_view::npos) return "A name cannot hold / or \\";
    if (name.find_first_of(FORBIDDEN_NAME_CHARS) != std::string_view::npos || has_control_character(name))
        return "A name cannot hold : * ? \" < > | or control characters";
    if (!is_valid_utf8(name)) return "A name must be valid UTF-8 text";
    if (name.front() == '.' || name.front() == ' ' || name.back() == '.' || name.back() == ' ')
        return "A name cannot begin or end with a dot or a space";
    if (is_reserved_device_name(name)) {
        std::string reason = "'";
        reason.append(name);
        return reason.append("' is a device name Windows reserves");
    }
    if (!platform::name_fits(name)) return "That name is too long";
    return std::nullopt;
}

bool is_same_or_below(std::string_view inner, std::string_view outer) {
    const auto inside = split_components(inner, false);
    const auto folder = split_components(outer, false);
    return starts_with(inside, folder);
}

std::size_t drive_length(std::string_view text) {
    if (text.empty()) return 0;
    // The character before ":" may take several bytes: "C:" gives 2, "é:" gives 3, "ab:" gives 0.
    const std::size_t first = sequence_length(static_cast<unsigned char>(text[0]));
    if (text.size() > first && text[first] == ':') return first + 1;
    return 0;
}

std::vector<std::string> split_components(std::string_view text, bool backslash_separates) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs one past the end, so the last component is stored without a trailing separator. "a//b/"
    // gives {"a", "b"}.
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
            // The extra 1 is the separator before each component: {"srv", "share"} and {"a.txt"}
            // give 4 + 6 + 6 = 16, the length of "/srv/share/a.txt".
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
    // A rooted path without its drive would fail against the share's first component. With the
    // share at {"C:", "data"}, "\data\x" becomes {"C:", "data", "x"} and yields {"x"}; "C:x" is
    // not rooted and yields {"x"} as well.
    if (absolute && drive_length(share.empty() ? std::string() : share.front()) > 0) joined.push_back(share.front());
    joined.insert(joined.end(), parts.begin(), parts.end());
    auto normalised = normalise(joined);
    if (!starts_with(normalised, share)) return std::nullopt;
    // starts_with has just shown that at least share.size() components are there to erase.
    normalised.erase(normalised.begin(), normalised.begin() + static_cast<std::ptrdiff_t>(share.size()));
    if (!within_path_limits(share, normalised)) return std::nullopt;
    return normalised;
}

// Keeps the last component, replaces forbidden bytes with "_", then trims dots and spaces at both
// ends: "C:\dir\.my:photo?.jpg" gives "my_photo_.jpg". If nothing else is left, as with "...", the
// result is "file".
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
