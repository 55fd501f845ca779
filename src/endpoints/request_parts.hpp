#pragma once

#include <string_view>

#include "protocol/query.hpp"
#include "protocol/request.hpp"

namespace razorezi {

// The decoded query fields of a request's target.
inline QueryFields query_of(const Request& request) { return parse_query(split_target(request.target).query); }

// The last component of a share-relative path, either separator.
inline std::string_view final_name(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace razorezi
