#include "protocol/query.hpp"

#include <cctype>

namespace razorezi {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 when it is invalid.
// On invalid input, *skip tells how many bytes form the maximal invalid prefix.
size_t valid_sequence_length(std::string_view bytes, size_t i, size_t* skip) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = b(i);
    *skip = 1;
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= bytes.size()) return 0;
        const unsigned char c = b(i + k);
        const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!ok) return 0;
        *skip = k + 1;
    }
    return length;
}

bool is_scheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

void check_host(std::string_view authority) {
    const bool open = authority.find('[') != std::string_view::npos;
    const bool close = authority.find(']') != std::string_view::npos;
    if (open != close) throw BadTargetHost();
}

// Drops "scheme:" and "//authority" from a target, leaving path, query and fragment.
std::string_view drop_scheme_and_host(std::string_view target) {
    const size_t colon = target.find(':');
    const size_t first_delim = target.find_first_of("/?#");
    if (colon != std::string_view::npos && colon < first_delim && is_scheme(target.substr(0, colon))) {
        target.remove_prefix(colon + 1);
    }
    if (target.starts_with("//")) {
        target.remove_prefix(2);
        const size_t end = target.find_first_of("/?#");
        check_host(target.substr(0, end));
        target = end == std::string_view::npos ? std::string_view{} : target.substr(end);
    }
    return target;
}

}  // namespace

TargetParts split_target(std::string_view target) {
    std::string_view rest = drop_scheme_and_host(target);
    TargetParts parts;
    const size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    const size_t last_slash = rest.rfind('/');
    const size_t semicolon = rest.find(';', last_slash == std::string_view::npos ? 0 : last_slash);
    if (semicolon != std::string_view::npos) rest = rest.substr(0, semicolon);
    parts.path = std::string(rest);
    return parts;
}

std::string sanitize_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t skip = 1;
        const size_t length = valid_sequence_length(bytes, i, &skip);
        if (length == 0) {
            out += REPLACEMENT;
            i += skip;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return sanitize_utf8(bytes);
}

QueryFields parse_query(std::string_view query) {
    QueryFields fields;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const size_t eq = field.find('=');
        if (eq == std::string_view::npos || eq + 1 == field.size()) continue;
        std::string name(field.substr(0, eq));
        std::string value(field.substr(eq + 1));
        for (auto* part : {&name, &value}) {
            for (char& c : *part) {
                if (c == '+') c = ' ';
            }
        }
        fields.emplace_back(percent_decode(name), percent_decode(value));
    }
    return fields;
}

std::optional<std::string> first_value(const QueryFields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::vector<std::string> all_values(const QueryFields& fields, std::string_view name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : fields) {
        if (key == name) values.push_back(value);
    }
    return values;
}

}  // namespace razorezi
