#include "platform/desktop.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/path_text.hpp"

namespace razorezi::platform {

bool desktop_configured() { return true; }

void launch_browser(const std::string& url) {
    // Only http addresses are handed over: ShellExecute would run anything else.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
    const std::wstring wide = utf16_of(url);
    ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace razorezi::platform
