#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/access_policy.hpp"
#include "endpoints/endpoint_services.hpp"
#include "protocol/request.hpp"
#include "protocol/response.hpp"

namespace razorezi {

// How much of a request body a route takes before its endpoint runs.
enum class BodyUse {
    none,      // the body, if any, is left unread
    bounded,   // read whole first, up to the route's limit; 413 beyond it
    streamed,  // handed to the endpoint as it arrives, unbounded
};

// Where an endpoint runs: on the connection's event loop (quick, never
// blocks for long), or on threads that take each client's work in turn:
// the pool (reads folders, removes), pictures (thumbnails, QR codes) or
// archives (ZIP building), each with threads of its own, so that a listing,
// a download or a delete never waits behind pictures or archives, nor
// behind another client's pile of listings.
enum class RunOn { loop, pool, pictures, archives };

using Endpoint = Response (*)(const Request&, const EndpointServices&);
using AsyncEndpoint = boost::asio::awaitable<Response> (*)(const Request&, BodyStream&, const EndpointServices&);

struct Route {
    std::string_view method;
    std::string_view path;  // the whole path, or its prefix
    RouteUse use = RouteUse::read;  // what it does with the share: what each access mode makes of it
    bool prefix = false;
    BodyUse body = BodyUse::none;
    std::size_t body_limit = 0;
    RunOn run_on = RunOn::loop;
    Endpoint endpoint = nullptr;
    // Runs instead of `endpoint` where the endpoint awaits: it reads the
    // body as it arrives (BodyUse::streamed), or waits its turn elsewhere
    // (a thumbnail's decode, on a bodiless route).
    AsyncEndpoint async_endpoint = nullptr;
    // A header every reply of the route carries, the dispatch's own
    // refusals included (the protocol version of resumable uploads).
    std::string_view reply_header = {};
    std::string_view reply_header_value = {};
};

struct RouteMatch {
    const Route* route = nullptr;
    std::string rest;  // the path after a prefix route's prefix
};

// Far above any list of paths the page sends; keeps a hostile body out of memory.
inline constexpr std::size_t JSON_BODY_LIMIT = 16 * 1024 * 1024;
// A board entry of 64 KiB written with the longest JSON escapes ("\u0001"
// for every byte: six times its size) and room for the rest of the object.
inline constexpr std::size_t TEXT_BODY_LIMIT = 6 * 64 * 1024 + 4 * 1024;
// A body that carries only a PIN.
inline constexpr std::size_t PIN_BODY_LIMIT = 4 * 1024;

// The route for a method and a still percent-encoded path: GET tries the
// exact paths, then the prefixes, then the routes after them, trailing
// slashes ignored; the other methods take the first of their routes that
// matches, exactly or by prefix. nullopt: 404.
std::optional<RouteMatch> find_route(std::string_view method, std::string_view path);

// Whether the server answers this method for this still percent-encoded
// path at all (else 501): GET, POST and OPTIONS everywhere, the methods
// only resumable uploads take only where those live.
bool is_known_method(std::string_view method, std::string_view path);

// Every route of the table, in no particular order (for checks over all of them).
std::vector<const Route*> all_routes();

// Where a device finds how to trust this computer, in secure mode.
inline constexpr std::string_view TRUST_PAGE_PATH = "/trust";
inline constexpr std::string_view TRUST_CERTIFICATE_PATH = "/trust/ca.crt";
inline constexpr std::string_view TRUST_PROFILE_PATH = "/trust/razorezi.mobileconfig";

// Whether a request is one that secure mode answers in clear: the trust
// page, the authority's certificate and profile, the logo and the icon.
bool is_way_in(std::string_view method, std::string_view path);

// Whether a method stores, removes or packs something: what another web
// site sends that way is refused.
bool changes_state(std::string_view method);

}  // namespace razorezi
