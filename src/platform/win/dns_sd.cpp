#include "platform/dns_sd.hpp"

#include <windows.h>
#include <windns.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/network_names.hpp"
#include "platform/path_text.hpp"

namespace razorezi::platform {

namespace {

// What DnsServiceRegister and DnsServiceDeRegister return when they have
// taken the request (winerror.h's DNS_REQUEST_PENDING; mingw-w64 lacks it).
constexpr DWORD REQUEST_PENDING = 9506;

// DNS-SD's functions came with Windows 10 1809: looked up at run time, so
// that older systems run the program unannounced.
struct DnsSdApi {
    decltype(&::DnsServiceConstructInstance) construct_instance = nullptr;
    decltype(&::DnsServiceFreeInstance) free_instance = nullptr;
    decltype(&::DnsServiceRegister) register_service = nullptr;
    decltype(&::DnsServiceDeRegister) deregister_service = nullptr;
};

template <typename Function>
bool bind(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return function != nullptr;
}

std::unique_ptr<const DnsSdApi> load_dns_sd() {
    const HMODULE module = ::LoadLibraryExW(L"dnsapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    auto api = std::make_unique<DnsSdApi>();
    const bool complete = bind(module, "DnsServiceConstructInstance", api->construct_instance) &&
                          bind(module, "DnsServiceFreeInstance", api->free_instance) &&
                          bind(module, "DnsServiceRegister", api->register_service) &&
                          bind(module, "DnsServiceDeRegister", api->deregister_service);
    if (!complete) {
        ::FreeLibrary(module);
        return nullptr;
    }
    return api;
}

// Loaded once and kept for the rest of the process (dnsapi.dll is never
// unloaded): a deregistration may call back after its registrar is gone.
const DnsSdApi* dns_sd_api() {
    static const std::unique_ptr<const DnsSdApi> api = load_dns_sd();
    return api.get();
}

// One registration: Windows' request and the instance it names stay in
// place until Windows has made every callback it owes (one for the
// registration, one for the deregistration). Each of those and the
// registrar hold a reference; the last to let go frees it.
struct Registration {
    std::atomic<int> references{1};  // the registrar's
    const DnsSdApi* api = nullptr;
    std::wstring instance_name;  // "Razorezi on LAPTOP._http._tcp.local"
    std::wstring host_name;      // "LAPTOP.local"
    PDNS_SERVICE_INSTANCE instance = nullptr;
    DNS_SERVICE_REGISTER_REQUEST request{};

    ~Registration() {
        if (instance != nullptr) api->free_instance(instance);
    }
};

void let_go(Registration* registration) {
    if (registration->references.fetch_sub(1) == 1) delete registration;
}

VOID WINAPI on_complete(DWORD, PVOID context, PDNS_SERVICE_INSTANCE instance) {
    auto* registration = static_cast<Registration*>(context);
    if (instance != nullptr) registration->api->free_instance(instance);  // Windows' copy, ours to free
    let_go(registration);
}

class DnsSdRegistrar final : public ServiceRegistrar {
public:
    ~DnsSdRegistrar() override { withdraw(); }

    AnnounceResult announce(const ServiceRecord& service) override {
        withdraw();
        const DnsSdApi* api = dns_sd_api();
        if (api == nullptr) return {"", "this Windows has no DNS-SD service (Windows 10 1809 or later has)"};
        const std::string host = computer_name() + ".local";
        auto registration = std::make_unique<Registration>();
        registration->api = api;
        registration->instance_name = utf16_of(service.instance + "." + service.type + ".local");
        registration->host_name = utf16_of(host);
        registration->instance =
            api->construct_instance(registration->instance_name.c_str(), registration->host_name.c_str(), nullptr,
                                    nullptr, static_cast<WORD>(service.port), 0, 0, 0, nullptr, nullptr);
        if (registration->instance == nullptr) return {"", "the service could not be described"};
        registration->request.Version = DNS_QUERY_REQUEST_VERSION1;
        registration->request.InterfaceIndex = 0;  // every interface
        registration->request.pServiceInstance = registration->instance;
        registration->request.pRegisterCompletionCallback = &on_complete;
        registration->request.pQueryContext = registration.get();
        registration->references += 1;  // the registration's callback
        if (api->register_service(&registration->request, nullptr) != REQUEST_PENDING) {
            registration->references -= 1;
            return {"", "Windows refused to announce the service"};
        }
        registration_.reset(registration.release());
        return {host, ""};
    }

    // Windows calls back once it has withdrawn the service; the
    // registration lives until then.
    void withdraw() override {
        if (!registration_) return;
        Registration& registration = *registration_;
        registration.references += 1;  // the deregistration's callback
        if (registration.api->deregister_service(&registration.request, nullptr) != REQUEST_PENDING)
            registration.references -= 1;
        registration_.reset();
    }

private:
    struct LetGo {
        void operator()(Registration* registration) const { let_go(registration); }
    };
    std::unique_ptr<Registration, LetGo> registration_;  // the registrar's reference
};

}  // namespace

std::unique_ptr<ServiceRegistrar> system_registrar() { return std::make_unique<DnsSdRegistrar>(); }

}  // namespace razorezi::platform
