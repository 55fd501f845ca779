/*
 * Opens Avahi's client library and looks up by name each function the program calls through it,
 * all or nothing. avahi_api() runs load_avahi() on its first call, and a function-local static
 * keeps the outcome. A failed load is remembered too, so a library installed later is found only
 * after a restart. Callers get a pointer into the kept object, valid until the process ends.
 */
#include "platform/posix/avahi_api.hpp"

#include <memory>

#include "platform/plugin_library.hpp"

namespace razorezi::platform {

namespace {

// Debian's libavahi-client3; it brings libavahi-common3 along.
constexpr const char* CLIENT_LIBRARY = "libavahi-client.so.3";

// Function is deduced from the field of AvahiApi, whose decltype comes from Avahi's headers, so
// the cast cannot drift from the declared signature.
template <typename Function>
bool bind(const PluginLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.symbol(name));
    return function != nullptr;
}

// The library with its functions; held for the process once loaded.
struct LoadedAvahi {
    std::unique_ptr<PluginLibrary> library;
    AvahiApi api;
};

std::unique_ptr<LoadedAvahi> load_avahi() {
    auto loaded = std::make_unique<LoadedAvahi>();
    loaded->library = PluginLibrary::load(CLIENT_LIBRARY);
    if (!loaded->library) return nullptr;
    const PluginLibrary& library = *loaded->library;
    AvahiApi& api = loaded->api;
    // The chain stops at the first missing name, which leaves the later fields null; such a
    // half-filled table is dropped below together with its library.
    const bool complete =
        bind(library, "avahi_threaded_poll_new", api.threaded_poll_new) &&
        bind(library, "avahi_threaded_poll_get", api.threaded_poll_get) &&
        bind(library, "avahi_threaded_poll_start", api.threaded_poll_start) &&
        bind(library, "avahi_threaded_poll_stop", api.threaded_poll_stop) &&
        bind(library, "avahi_threaded_poll_free", api.threaded_poll_free) &&
        bind(library, "avahi_client_new", api.client_new) && bind(library, "avahi_client_free", api.client_free) &&
        bind(library, "avahi_client_get_host_name_fqdn", api.client_host_name) &&
        bind(library, "avahi_entry_group_new", api.group_new) &&
        bind(library, "avahi_entry_group_add_service_strlst", api.group_add_service) &&
        bind(library, "avahi_entry_group_commit", api.group_commit) &&
        bind(library, "avahi_entry_group_reset", api.group_reset) &&
        bind(library, "avahi_entry_group_is_empty", api.group_is_empty) &&
        bind(library, "avahi_alternative_service_name", api.alternative_service_name) &&
        bind(library, "avahi_free", api.free) && bind(library, "avahi_strerror", api.strerror);
    if (!complete) return nullptr;
    return loaded;
}

}  // namespace

const AvahiApi* avahi_api() {
    // Released on purpose: never unloaded, not even at exit.
    static const LoadedAvahi* const loaded = load_avahi().release();
    return loaded != nullptr ? &loaded->api : nullptr;
}

}  // namespace razorezi::platform
