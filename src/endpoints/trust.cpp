#include "embedded/web_trust_html.hpp"
#include "endpoints/endpoints.hpp"
#include "secure/mobile_profile.hpp"
#include "secure/server_identity.hpp"

namespace razorezi {

namespace {

// The trust page is framed by nobody: it is where a device decides whom it trusts.
constexpr std::string_view TRUST_PAGE_POLICY = "frame-ancestors 'none'";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string html_escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

Response not_in_secure_mode() { return error_json(404, "Not found"); }

}  // namespace

Response serve_trust_page(const Request&, const EndpointServices& services) {
    if (!services.secure) return not_in_secure_mode();
    const auto shown = services.site.shown->now();
    std::string page = replace_all(std::string(embedded::web_trust_html), "__FINGERPRINT__",
                                   html_escaped(services.secure->fingerprint()));
    page = replace_all(std::move(page), "__SECURE_URL__", html_escaped(shown->lan_url + "/"));
    Response response = bytes_reply(std::move(page), "text/html; charset=utf-8");
    response.headers.emplace_back("Content-Security-Policy", std::string(TRUST_PAGE_POLICY));
    return response;
}

Response serve_trust_certificate(const Request&, const EndpointServices& services) {
    if (!services.secure) return not_in_secure_mode();
    Response response = bytes_reply(services.secure->authority_der(), "application/x-x509-ca-cert");
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"razorezi-ca.crt\"");
    return response;
}

Response serve_trust_profile(const Request&, const EndpointServices& services) {
    if (!services.secure) return not_in_secure_mode();
    Response response = bytes_reply(secure::mobile_profile(services.secure->authority_der(), services.secure->fingerprint()),
                                    "application/x-apple-aspen-config");
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"razorezi.mobileconfig\"");
    return response;
}

}  // namespace razorezi
