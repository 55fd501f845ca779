#include "platform/plugin_library.hpp"

#include <windows.h>

namespace razorezi::platform {

std::string plugin_file_name(std::string_view stem) { return std::string(stem) + ".dll"; }

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::filesystem::path& file) {
    // The plugin's own folder is searched for the libraries it needs (Qt's
    // DLLs lie beside it), not the current folder.
    HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr,
                                      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) return nullptr;
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(module));
}

PluginLibrary::~PluginLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* PluginLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace razorezi::platform
