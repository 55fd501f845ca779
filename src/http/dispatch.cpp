#include "http/dispatch.hpp"

#include <array>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "http/memory_budgets.hpp"
#include "protocol/query.hpp"
#include "endpoints/run_in_turn.hpp"
#include "http/request_guards.hpp"
#include "protocol/busy_replies.hpp"
#include "http/routes.hpp"

namespace razorezi {

namespace asio = boost::asio;

namespace {

constexpr std::size_t BODY_READ_CHUNK = 64 * 1024;

// The whole body of a bounded route, held in `claim`; or the 413 reply, or
// 503 when the server's budget for bodies is spent.
asio::awaitable<std::optional<Response>> read_bounded_body(BodyStream& body, Request& request, std::size_t limit,
                                                           ByteBudget::Claim& claim) {
    const auto too_large = error_json(413, "Request body too large");
    if (request.content_length && *request.content_length > limit) co_return too_large;
    if (request.content_length && !claim.grow(*request.content_length)) co_return busy_refusal();
    std::array<char, BODY_READ_CHUNK> chunk;
    while (const std::size_t got = co_await body.read_some(chunk.data(), chunk.size())) {
        if (request.body.size() + got > limit) co_return too_large;
        if (request.body.size() + got > claim.bytes() && !claim.grow(request.body.size() + got - claim.bytes()))
            co_return busy_refusal();
        request.body.append(chunk.data(), got);
    }
    co_return std::nullopt;
}

// Runs an endpoint among the client's heavy work, in its turn.
asio::awaitable<Response> in_turn(FairWorkers& workers, const Route& route, const Request& request,
                                  const EndpointServices& services) {
    co_return co_await run_in_turn(workers, request.client, [&] { return route.endpoint(request, services); });
}

// A refusal of the dispatch's own, with the header every reply of the route carries.
Response with_route_header(const Route& route, Response response) {
    if (!route.reply_header.empty())
        response.headers.emplace_back(std::string(route.reply_header), std::string(route.reply_header_value));
    return response;
}

// Runs the route's endpoint where the route says.
asio::awaitable<Response> run_endpoint(const Route& route, const Request& request, BodyStream& body,
                                       const EndpointServices& services) {
    if (route.async_endpoint) {
        Response response = co_await route.async_endpoint(request, body, services);
        if (body.malformed()) co_return with_route_header(route, server_error(400, "Bad request body framing"));
        co_return response;
    }
    switch (route.run_on) {
        case RunOn::loop: break;
        case RunOn::pool: co_return co_await in_turn(services.workers, route, request, services);
        case RunOn::pictures: co_return co_await in_turn(services.pictures, route, request, services);
        case RunOn::archives: co_return co_await in_turn(services.archives, route, request, services);
    }
    co_return route.endpoint(request, services);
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
        ByteBudget::Claim claim(services.memory.bodies, request.client);
        if (auto refused = co_await read_bounded_body(body, request, route.body_limit, claim))
            co_return with_route_header(route, std::move(*refused));
        if (body.malformed()) co_return with_route_header(route, server_error(400, "Bad request body framing"));
        Response response = co_await run_endpoint(route, request, body, services);
        request.body = std::string();  // given back with the claim
        co_return response;
    }
    co_return co_await run_endpoint(route, request, body, services);
}

}  // namespace razorezi
