#include "app/core_host.hpp"

#include <exception>

#include "app/browser.hpp"
#include "app/config.hpp"
#include "about/identity.hpp"
#include "images/qr_code.hpp"
#include "assets/logo.hpp"

namespace razorezi {

Config& CoreHost::config() { return config_; }
std::string CoreHost::default_pin() { return razorezi::default_pin(); }
std::string CoreHost::lan_url() { return razorezi::lan_url(config_); }
const std::filesystem::path& CoreHost::script_dir() { return razorezi::script_dir(); }

std::string CoreHost::start_servers() {
    try {
        runtime_->start_servers(config_);
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

void CoreHost::stop_servers() {
    runtime_->shutdown();
}

std::string CoreHost::qr_png(const std::string& text, std::string& error) {
    try {
        return generate_qr_png(text);
    } catch (const std::exception& failure) {
        error = failure.what();
        return "";
    }
}

std::string CoreHost::logo_png() { return logo_image_png(); }
std::vector<std::pair<std::string, std::string>> CoreHost::web_meta() { return get_web_meta(run_address(config_)); }
void CoreHost::open_browser(const std::string& url) { razorezi::open_browser(url); }

}  // namespace razorezi
