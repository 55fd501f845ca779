/*
 * Asks the Windows Network List Manager, over COM, for the name of the first connected network in
 * the Public category. public_network_name sets up COM, creates the manager and passes its
 * enumerator to first_public, which takes the name from network_name. Failing to set up COM,
 * create the manager or enumerate gives the same empty string as finding no public network.
 */
#include "platform/network_profile.hpp"

#include <initguid.h>
#include <windows.h>
#include <netlistmgr.h>
#include <objbase.h>

#include <string>

#include "platform/path_text.hpp"

namespace razorezi::platform {

namespace {

// COM for this thread while it lives, where it was not set up already.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // Each successful CoInitializeEx, S_FALSE included, must be balanced here;
        // RPC_E_CHANGED_MODE added nothing to undo.
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // RPC_E_CHANGED_MODE: the thread runs COM in the other model already, which serves as well.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

// One COM reference, released with this object.
template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    // For calls that store a new reference. One already held would be overwritten without Release,
    // so use it on an empty object only.
    Interface** out() { return &pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

std::string network_name(INetwork& network) {
    BSTR name = nullptr;
    if (FAILED(network.GetName(&name)) || name == nullptr) return "";
    std::string text = utf8_of(std::wstring_view(name, ::SysStringLen(name)));
    ::SysFreeString(name);
    return text;
}

// The first connected network whose category is Public, from `networks`.
std::string first_public(IEnumNetworks& networks) {
    for (;;) {
        // Declared inside the loop, so each network is released before the next is fetched.
        ComRef<INetwork> network;
        ULONG fetched = 0;
        // The end of the list is S_FALSE, which SUCCEEDED would accept, hence the comparison with
        // S_OK.
        if (networks.Next(1, network.out(), &fetched) != S_OK || fetched == 0) return "";
        NLM_NETWORK_CATEGORY category = NLM_NETWORK_CATEGORY_PRIVATE;
        if (SUCCEEDED(network->GetCategory(&category)) && category == NLM_NETWORK_CATEGORY_PUBLIC) {
            const std::string name = network_name(*network.operator->());
            // The placeholder keeps a public network without a readable name apart from "", which
            // means none was found.
            return name.empty() ? "(unnamed)" : name;
        }
    }
}

}  // namespace

std::string public_network_name() {
    // Declared before the COM references so that it is destroyed after them: they must be released
    // before CoUninitialize.
    ComScope com;
    if (!com.usable()) return "";
    ComRef<INetworkListManager> manager;
    if (FAILED(::CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                                  reinterpret_cast<void**>(manager.out()))))
        return "";
    ComRef<IEnumNetworks> networks;
    if (FAILED(manager->GetNetworks(NLM_ENUM_NETWORK_CONNECTED, networks.out())) || !networks) return "";
    return first_public(*networks.operator->());
}

}  // namespace razorezi::platform
