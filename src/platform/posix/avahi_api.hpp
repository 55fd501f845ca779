#pragma once

// Avahi's client library, loaded at run time: a computer without it (or
// without its daemon) runs the program all the same, unannounced.

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>


namespace razorezi::platform {

// The functions of libavahi-client (and of libavahi-common, which it loads)
// that announcing a service needs.
struct AvahiApi {
    decltype(&::avahi_threaded_poll_new) threaded_poll_new = nullptr;
    decltype(&::avahi_threaded_poll_get) threaded_poll_get = nullptr;
    decltype(&::avahi_threaded_poll_start) threaded_poll_start = nullptr;
    decltype(&::avahi_threaded_poll_stop) threaded_poll_stop = nullptr;
    decltype(&::avahi_threaded_poll_free) threaded_poll_free = nullptr;
    decltype(&::avahi_client_new) client_new = nullptr;
    decltype(&::avahi_client_free) client_free = nullptr;
    decltype(&::avahi_client_get_host_name_fqdn) client_host_name = nullptr;
    decltype(&::avahi_entry_group_new) group_new = nullptr;
    decltype(&::avahi_entry_group_add_service_strlst) group_add_service = nullptr;
    decltype(&::avahi_entry_group_commit) group_commit = nullptr;
    decltype(&::avahi_entry_group_reset) group_reset = nullptr;
    decltype(&::avahi_entry_group_is_empty) group_is_empty = nullptr;
    decltype(&::avahi_alternative_service_name) alternative_service_name = nullptr;
    decltype(&::avahi_free) free = nullptr;
    decltype(&::avahi_strerror) strerror = nullptr;
};

// The library's functions, loaded on the first call and kept loaded for
// the rest of the process: the D-Bus library it brings keeps process-wide
// state that must not be unloaded. Null when the library or one of its
// functions is missing.
const AvahiApi* avahi_api();

}  // namespace razorezi::platform
