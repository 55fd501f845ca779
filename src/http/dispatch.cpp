#include "http/dispatch.hpp"

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "http/query.hpp"
#include "http/request_guards.hpp"
#include "http/routes.hpp"

namespace razorezi {

namespace asio = boost::asio;

namespace {

constexpr std::size_t BODY_READ_CHUNK = 64 * 1024;

// The whole body of a bounded route, or the 413 reply.
asio::awaitable<std::optional<Response>> read_bounded_body(BodyStream& body, Request& request, std::size_t limit) {
    const auto too_large = error_json(413, "Request body too large");
    if (request.content_length && *request.content_length > limit) co_return too_large;
    std::array<char, BODY_READ_CHUNK> chunk;
    while (const std::size_t got = co_await body.read_some(chunk.data(), chunk.size())) {
        if (request.body.size() + got > limit) co_return too_large;
        request.body.append(chunk.data(), got);
    }
    co_return std::nullopt;
}

// Runs a blocking endpoint on the worker pool and comes back with its answer.
asio::awaitable<Response> on_pool(const Route& route, const Request& request, const EndpointServices& services) {
    co_return co_await asio::co_spawn(
        services.workers, [&]() -> asio::awaitable<Response> { co_return route.endpoint(request, services); },
        asio::use_awaitable);
}

// A refusal of the dispatch's own, with the header every reply of the route carries.
Response with_route_header(const Route& route, Response response) {
    if (!route.reply_header.empty())
        response.headers.emplace_back(std::string(route.reply_header), std::string(route.reply_header_value));
    return response;
}

}  // namespace

asio::awaitable<Response> answer_request(Request& request, BodyStream& body, const EndpointServices& services) {
    // A page on a domain that rebinds to this machine sends its own name:
    // nothing is read, stored or removed for it, on any route.
    if (auto refused = misdirected_refusal(request, services)) co_return std::move(*refused);
    const std::string path = split_target(request.target).path;
    if (!is_known_method(request.method, path))
        co_return server_error(501, "Unsupported method (" + request.method + ")");
    const auto match = find_route(request.method, path);
    if (!match) co_return error_json(404, "Not found");
    const Route& route = *match->route;
    request.route_rest = match->rest;
    // Nothing another web site sends is stored, removed or packed: refused
    // before its body is read.
    if (changes_state(route.method)) {
        if (auto refused = cross_site_refusal(request)) co_return with_route_header(route, std::move(*refused));
    }
    if (route.body == BodyUse::bounded) {
        if (auto refused = co_await read_bounded_body(body, request, route.body_limit))
            co_return with_route_header(route, std::move(*refused));
        if (body.malformed()) co_return with_route_header(route, server_error(400, "Bad request body framing"));
    }
    if (route.streaming) {
        Response response = co_await route.streaming(request, body, services);
        if (body.malformed()) co_return with_route_header(route, server_error(400, "Bad request body framing"));
        co_return response;
    }
    if (route.run_on == RunOn::pool) co_return co_await on_pool(route, request, services);
    co_return route.endpoint(request, services);
}

}  // namespace razorezi
