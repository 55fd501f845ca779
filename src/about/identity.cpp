/*
 * Assembles the metadata record from the fixed texts in the header, the compiler and system
 * descriptions, and the addresses of the current run. The compiler is chosen by the preprocessor,
 * while the system text is asked for on each call.
 */
#include "about/identity.hpp"

#include "platform/system_name.hpp"

namespace razorezi {

namespace {

// Clang also defines __GNUC__, so it has to be tested first or it would be reported as GCC.
std::string compiler_version() {
#if defined(__clang__)
    return "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
           std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#elif defined(_MSC_VER)
    return "MSVC " + std::to_string(_MSC_VER);
#else
    return "C++ " + std::to_string(__cplusplus);
#endif
}

}  // namespace

// Filled by position: both fields are strings, so a swapped order would still compile.
SysInfo get_sys_info() { return {compiler_version(), platform::system_description()}; }

MetaRecord get_web_meta(const RunAddress& where) {
    const SysInfo sys = get_sys_info();
    // The explicit copy is needed because a string_view does not convert to std::string
    // implicitly.
    auto text = [](std::string_view v) { return std::string(v); };
    return {
        {"App Name", text(APP_NAME)},
        {"Tagline", text(TAGLINE)},
        {"Version", text(VERSION)},
        {"Build", text(BUILD)},
        {"Release Date", text(DATE)},
        {"Author", text(AUTHOR)},
        {"Company", text(COMPANY)},
        {"Website", text(WEBSITE)},
        {"Support", text(EMAIL)},
        {"Server", text(SERVER_V)},
        {"Runtime", sys.runtime},
        {"OS", sys.os},
        {"IP", where.lan_ip},
        {"HTTP Port", std::to_string(where.http_port)},
        {"WS Port", std::to_string(where.ws_port)},
        {"Copyright", text(COPYRIGHT)},
        {"License", text(LICENSE)},
        {"Terms", text(TERMS)},
        {"Privacy", text(PRIVACY)},
    };
}

}  // namespace razorezi
