/*
 * Opens a shared object and owns its handle; the destructor calls dlclose, so pointers from
 * symbol() must not be used after that.
 */
#include "platform/plugin_library.hpp"

#include <dlfcn.h>

namespace razorezi::platform {

std::string plugin_file_name(std::string_view stem) { return "lib" + std::string(stem) + ".so"; }

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::filesystem::path& file) {
    // RTLD_NOW makes a missing symbol fail here, not at a later call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle));
}

PluginLibrary::~PluginLibrary() { ::dlclose(handle_); }

void* PluginLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace razorezi::platform
