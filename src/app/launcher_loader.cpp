#include "app/launcher_loader.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "app/browser.hpp"
#include "app/config.hpp"
#include "app/identity.hpp"
#include "app/servers.hpp"
#include "store/images.hpp"

namespace razorezi {

namespace {

constexpr const char* PLUGIN_FILE = "librazorezi_launcher.so";

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

bool display_configured() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("QT_QPA_PLATFORM") != nullptr;
}

class CoreHost final : public LauncherHost {
public:
    Config& config() override { return CONFIG; }
    std::string default_pin() override { return razorezi::default_pin(); }
    std::string lan_url() override { return razorezi::lan_url(); }
    const std::filesystem::path& script_dir() override { return razorezi::script_dir(); }

    std::string start_servers() override {
        try {
            server_ = _start_servers();
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    void stop_servers() override {
        if (server_) server_->shutdown();
    }

    std::string qr_png(const std::string& text, std::string& error) override {
        try {
            return generate_qr_png(text);
        } catch (const std::exception& failure) {
            error = failure.what();
            return "";
        }
    }
    std::string logo_png() override { return logo_image_png(); }
    std::vector<std::pair<std::string, std::string>> web_meta() override { return get_web_meta(); }
    void open_browser(const std::string& url) override { razorezi::open_browser(url); }

private:
    std::unique_ptr<HttpServer> server_;
};

}  // namespace

std::optional<LaunchResult> try_launch_gui() {
    if (!display_configured()) return std::nullopt;
    const auto path = script_dir() / PLUGIN_FILE;
    // The plugin stays loaded for the rest of the process: Qt keeps static
    // state that must not be unloaded while the process still runs.
    static Library library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library) return std::nullopt;
    auto launch = reinterpret_cast<razorezi_launch_gui_fn>(dlsym(library.get(), "razorezi_launch_gui"));
    if (launch == nullptr) return std::nullopt;
    static CoreHost host;
    const auto result = static_cast<LaunchResult>(launch(&host));
    if (result == LaunchResult::unavailable) return std::nullopt;
    return result;
}

}  // namespace razorezi
