#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace razorezi::platform {

// The file name of the plugin `stem` on this system: "libstem.so" or "stem.dll".
std::string plugin_file_name(std::string_view stem);

// A shared library loaded at run time (dlopen / LoadLibraryW). It stays
// loaded until the object goes.
class PluginLibrary {
public:
    // Empty when the file is missing or cannot be loaded (a library it needs
    // is absent, say).
    static std::unique_ptr<PluginLibrary> load(const std::filesystem::path& file);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The exported function or object named `name`, or nullptr.
    void* symbol(const char* name) const;

private:
    explicit PluginLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace razorezi::platform
