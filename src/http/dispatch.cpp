#include "http/dispatch.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "access/access_refusal.hpp"
#include "access/sessions.hpp"
#include "http/body_pace.hpp"
#include "net/memory_budgets.hpp"
#include "protocol/query.hpp"
#include "endpoints/run_in_turn.hpp"
#include "http/clear_text_redirect.hpp"
#include "http/request_guards.hpp"
#include "protocol/busy_replies.hpp"
#include "http/routes.hpp"

namespace razorezi {

namespace asio = boost::asio;

namespace {

constexpr std::size_t BODY_READ_CHUNK = 64 * 1024;

// Room for `more` bytes in the body, its memory taken from the claim first.
bool reserve_for(std::string& body, std::size_t more, std::size_t limit, ByteBudget::Claim& claim) {
    if (body.size() + more <= body.capacity()) return true;
    const std::size_t capacity = std::min(limit, std::max(body.size() + more, 2 * body.capacity()));
    if (!claim.resize(capacity)) return false;
    body.reserve(capacity);
    return true;
}

// The whole body of a bounded route, its memory held in `claim`, which
// grows with the bytes as they arrive (a declared length costs nothing); or
// the 413 reply, 503 when the server's budget for bodies is spent, 408 when
// the body falls behind its pace. A refused body is let go at once.
asio::awaitable<std::optional<Response>> read_bounded_body(BodyStream& body, Request& request, std::size_t limit,
                                                           ByteBudget::Claim& claim) {
    if (request.content_length && *request.content_length > limit) co_return error_json(413, "Request body too large");
    const BodyPace pace(BodyPace::Clock::now());
    std::array<char, BODY_READ_CHUNK> chunk;
    std::optional<Response> refused;
    while (!refused) {
        const std::size_t got = co_await body.read_some(chunk.data(), chunk.size());
        if (got == 0) break;
        if (request.body.size() + got > limit) {
            refused = error_json(413, "Request body too large");
        } else if (!reserve_for(request.body, got, limit, claim)) {
            refused = busy_refusal();
        } else {
            request.body.append(chunk.data(), got);
            if (pace.too_slow(request.body.size(), BodyPace::Clock::now()))
                refused = error_json(408, "Request body too slow");
        }
    }
    if (refused) std::string().swap(request.body);
    co_return refused;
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
    // In secure mode nothing but the way to trust this computer is answered in clear.
    if (auto moved = clear_text_redirect(request, services)) co_return std::move(*moved);
    const std::string path = split_target(request.target).path;
    if (!is_known_method(request.method, path))
        co_return server_error(501, "Unsupported method (" + request.method + ")");
    const auto match = find_route(request.method, path);
    if (!match) co_return error_json(404, "Not found");
    const Route& route = *match->route;
    request.route_rest = match->rest;
    // What the share's access mode allows, decided here for every route.
    if (auto refused = access_refusal(services.site.access, route.use, request, *services.sessions))
        co_return with_route_header(route, std::move(*refused));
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
        std::string().swap(request.body);  // given back with the claim
        co_return response;
    }
    co_return co_await run_endpoint(route, request, body, services);
}

}  // namespace razorezi
