/*
 * Implements the launcher's interface over one settings record and one Runtime, which the
 * overrides share. The launcher fills in the record through config() first, then start_servers()
 * serves it.
 */
#pragma once

#include <memory>
#include <utility>

#include "app/config.hpp"
#include "app/launcher_api.hpp"
#include "app/runtime.hpp"

namespace razorezi {

// What the desktop launcher may ask of the core: the configuration, the
// servers, the pictures and the metadata, the text board and files sent
// to the devices.
class CoreHost : public LauncherHost {
public:
    // Takes the record by value, so what the launcher writes stays in this host: the caller's
    // record is unchanged if the console run has to follow.
    explicit CoreHost(Config config = start_config()) : config_(std::move(config)) {}

    Config& config() override;
    std::string default_pin() override;
    std::string lan_url() override;
    const std::filesystem::path& script_dir() override;

    std::string start_servers() override;
    void stop_servers() override;

    std::string qr_png(const std::string& text, std::string& error) override;
    std::string logo_png() override;
    std::vector<std::pair<std::string, std::string>> web_meta() override;
    void open_browser(const std::string& url) override;

    std::vector<AddressChoice> address_choices() override;
    std::size_t chosen_address() override;
    void choose_address(std::size_t index) override;
    std::string network_name_url() override;
    std::string public_network() override;

    std::string post_text(const std::string& text) override;
    std::vector<BoardText> text_entries() override;
    std::vector<std::string> send_files(const std::vector<std::filesystem::path>& files, std::string& error) override;
    std::string authority_fingerprint() override;
    std::string trust_url() override;
    std::string forget_authority() override;

protected:
    // Declared before runtime_, so it is destroyed after it.
    Config config_;
    // Made with the host, before any server starts; its destructor shuts the servers down and
    // stops the loops and workers.
    std::unique_ptr<Runtime> runtime_ = std::make_unique<Runtime>();
};

}  // namespace razorezi
