/*
 * Describes the system in one line, such as "Windows 10.0.19045 (x86_64)", from the version ntdll
 * reports and the processor architecture.
 */
#include "platform/system_name.hpp"

#include <windows.h>

namespace razorezi::platform {

namespace {

// RtlGetVersion tells the true version; GetVersionEx answers 6.2 to every
// program without a manifest naming newer systems.
std::string windows_version() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // ntdll is mapped into every Windows process, so it need not be loaded, and this handle must
    // not be freed.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return "";
    const auto get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    // RtlGetVersion reads this size to learn which structure it was given, so it is set before the
    // call.
    info.dwOSVersionInfoSize = sizeof info;
    if (get_version == nullptr || get_version(&info) != 0) return "";
    return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}

// Reports the machine rather than the build: a 32-bit program on x64 Windows still gets "x86_64".
std::string machine() {
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
        case PROCESSOR_ARCHITECTURE_ARM64: return "aarch64";
        case PROCESSOR_ARCHITECTURE_INTEL: return "i686";
        default: return "unknown";
    }
}

}  // namespace

std::string system_description() { return "Windows " + windows_version() + " (" + machine() + ")"; }

}  // namespace razorezi::platform
