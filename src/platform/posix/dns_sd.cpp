#include "platform/dns_sd.hpp"

#include <string>

#include "platform/posix/avahi_api.hpp"

namespace razorezi::platform {

namespace {

// One announcement through the Avahi daemon: its event thread, the client
// connection and the service's entry group. Callbacks run on the event
// thread (the first ones inside avahi_client_new, before it starts); the
// destructor stops that thread before it frees anything, and freeing the
// client withdraws the service.
class AvahiSession {
public:
    AvahiSession(const AvahiApi& api, ServiceRecord service) : api_(api), service_(std::move(service)) {}
    ~AvahiSession() {
        if (started_) api_.threaded_poll_stop(poll_);
        if (client_ != nullptr) api_.client_free(client_);
        if (poll_ != nullptr) api_.threaded_poll_free(poll_);
    }
    AvahiSession(const AvahiSession&) = delete;
    AvahiSession& operator=(const AvahiSession&) = delete;

    AnnounceResult start() {
        poll_ = api_.threaded_poll_new();
        if (poll_ == nullptr) return {"", "Avahi's event loop could not start"};
        int error = 0;
        // Without AVAHI_CLIENT_NO_FAIL this fails at once when no daemon runs.
        client_ = api_.client_new(api_.threaded_poll_get(poll_), AvahiClientFlags(0), &AvahiSession::on_client, this,
                                  &error);
        if (client_ == nullptr) return {"", api_.strerror(error)};
        const char* host = api_.client_host_name(client_);
        std::string host_name = host != nullptr ? host : "";
        if (api_.threaded_poll_start(poll_) != 0) return {"", "Avahi's event thread could not start"};
        started_ = true;
        if (host_name.empty()) return {"", "Avahi knows no host name"};
        return {host_name, ""};
    }

private:
    static void on_client(AvahiClient* client, AvahiClientState state, void* self) {
        static_cast<AvahiSession*>(self)->client_changed(client, state);
    }
    static void on_group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
        if (state == AVAHI_ENTRY_GROUP_COLLISION) static_cast<AvahiSession*>(self)->rename(group);
    }

    void client_changed(AvahiClient* client, AvahiClientState state) {
        if (state == AVAHI_CLIENT_S_RUNNING) {
            add_service(client);
        } else if ((state == AVAHI_CLIENT_S_COLLISION || state == AVAHI_CLIENT_S_REGISTERING) && group_ != nullptr) {
            api_.group_reset(group_);  // added again once the daemon runs under its new host name
        }
    }

    // Another service on the network has this name: take "Razorezi on laptop #2".
    void rename(AvahiEntryGroup* group) {
        char* other = api_.alternative_service_name(instance_.c_str());
        if (other == nullptr) return;
        instance_ = other;
        api_.free(other);
        api_.group_reset(group);
        publish(group);
    }

    void add_service(AvahiClient* client) {
        if (group_ == nullptr) group_ = api_.group_new(client, &AvahiSession::on_group, this);
        if (group_ != nullptr && api_.group_is_empty(group_) > 0) publish(group_);
    }

    void publish(AvahiEntryGroup* group) {
        if (api_.group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), instance_.c_str(),
                                   service_.type.c_str(), nullptr, nullptr, static_cast<uint16_t>(service_.port),
                                   nullptr) == 0)
            api_.group_commit(group);
    }

    const AvahiApi& api_;
    ServiceRecord service_;
    std::string instance_ = service_.instance;  // changes when the name is taken
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;  // freed with the client
    bool started_ = false;
};

class AvahiRegistrar final : public ServiceRegistrar {
public:
    ~AvahiRegistrar() override { withdraw(); }

    AnnounceResult announce(const ServiceRecord& service) override {
        withdraw();
        const AvahiApi* api = avahi_api();
        if (api == nullptr) return {"", "Avahi's client library is not installed"};
        auto session = std::make_unique<AvahiSession>(*api, service);
        AnnounceResult result = session->start();
        if (result.announced()) session_ = std::move(session);
        return result;
    }

    void withdraw() override { session_.reset(); }

private:
    std::unique_ptr<AvahiSession> session_;
};

}  // namespace

std::unique_ptr<ServiceRegistrar> system_registrar() { return std::make_unique<AvahiRegistrar>(); }

}  // namespace razorezi::platform
