#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace razorezi {

// A request target whose host part cannot be parsed (unbalanced brackets).
struct BadTargetHost : std::runtime_error {
    BadTargetHost() : std::runtime_error("Invalid IPv6 URL") {}
};

struct TargetParts {
    std::string path;   // still percent-encoded
    std::string query;  // without the "?"
};

// Splits a request target into its path and query, dropping a scheme and
// host, the fragment, and a ";" parameter part of the last segment.
TargetParts split_target(std::string_view target);

// Decodes percent escapes as UTF-8: an invalid byte sequence becomes U+FFFD,
// a malformed escape stays as written; "+" stays "+".
std::string percent_decode(std::string_view text);

using QueryFields = std::vector<std::pair<std::string, std::string>>;

// Form-style decoding: "&" separates, first "=" splits, "+" is a blank,
// fields without "=" or with an empty value are dropped.
QueryFields parse_query(std::string_view query);

// First value of a field, if present.
std::optional<std::string> first_value(const QueryFields& fields, std::string_view name);

// Every value of a field, in order.
std::vector<std::string> all_values(const QueryFields& fields, std::string_view name);

// Replaces invalid UTF-8 sequences with U+FFFD (one per maximal invalid run
// of a sequence, as Python's "replace" error handler does).
std::string sanitize_utf8(std::string_view bytes);

}  // namespace razorezi
