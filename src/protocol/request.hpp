#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/fields.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace razorezi {

// One parsed request, as endpoints see it.
struct Request {
    std::string method;
    std::string target;
    boost::beast::http::fields fields;
    std::optional<std::uint64_t> content_length;
    std::string peer = "unknown peer";  // "ip:port", for failure reports
    std::string client;                 // the peer's address alone: whose turn, whose share of the limits
    std::string body;                   // read before the endpoint runs, for routes that take a bounded body
    std::string route_rest;             // the path after a prefix route's prefix, still percent-encoded
    bool over_tls = false;              // whether it came over TLS rather than in clear

    // A header's value, or nullopt when absent.
    std::optional<std::string_view> header(std::string_view name) const {
        const auto it = fields.find(boost::beast::string_view(name.data(), name.size()));
        if (it == fields.end()) return std::nullopt;
        return std::string_view(it->value().data(), it->value().size());
    }
};

// The body of a request read as it arrives, for endpoints that stream it.
class BodyStream {
public:
    virtual ~BodyStream() = default;
    // Up to `size` bytes into `dest`; 0 once the body has ended (or the peer left).
    virtual boost::asio::awaitable<std::size_t> read_some(char* dest, std::size_t size) = 0;
    // Whether the body ended on broken framing (a chunk-size line or
    // trailers too long or malformed) rather than at its end or with the peer.
    virtual bool malformed() const { return false; }
};

}  // namespace razorezi
