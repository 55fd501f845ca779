/*
 * Gives a front end one object for controlling a share: its calls work on a single settings record
 * and a single runtime. Failures to start, to draw a QR code or to post a text come back as
 * messages rather than exceptions or enumerators. Address choices are worked out afresh from the
 * record on each call, and are picked by their position in that list.
 */
#include "app/core_host.hpp"

#include <exception>

#include "app/browser.hpp"
#include "app/config.hpp"
#include "app/secure_start.hpp"
#include "about/identity.hpp"
#include "images/qr_code.hpp"
#include "assets/logo.hpp"
#include "platform/network_profile.hpp"

namespace razorezi {

// Hands out the live record, so a change made through it is what the next start, URL or address
// list uses.
Config& CoreHost::config() { return config_; }
// The qualifier is needed in forwarders like this one: a bare default_pin() would find the member
// itself and recurse without end.
std::string CoreHost::default_pin() { return razorezi::default_pin(); }
std::string CoreHost::lan_url() { return razorezi::lan_url(config_); }
const std::filesystem::path& CoreHost::script_dir() { return razorezi::script_dir(); }

// An empty result means the servers started; anything else is the reason they did not.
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

// On success error is left untouched, so a caller that reuses the string must clear it first.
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

namespace {

// "192.168.1.20 · wlan0", "172.17.0.1 · docker0 (virtual)"; an address
// without an interface alone.
std::string choice_label(const LanAddress& address) {
    if (address.interface_name.empty()) return address.address;
    return address.address + " \u00b7 " + address.interface_name + (address.virtual_adapter ? " (virtual)" : "");
}

}  // namespace

// Keeps the order of razorezi::address_choices, because the position in this list is the index
// that choose_address takes and chosen_address returns.
std::vector<AddressChoice> CoreHost::address_choices() {
    std::vector<AddressChoice> choices;
    for (const auto& address : razorezi::address_choices(config_))
        choices.push_back({url_at(config_, url_host(address.address)), choice_label(address)});
    return choices;
}

std::size_t CoreHost::chosen_address() {
    const auto choices = razorezi::address_choices(config_);
    for (std::size_t index = 0; index < choices.size(); ++index) {
        if (choices[index].address == config_.lan_ip) return index;
    }
    // Only a fallback: address_choices adds lan_ip when the list lacks it, so the loop finds a
    // match.
    return 0;
}

// An index past the end changes nothing. Positions can shift after a choice: a lan_ip that is not
// among lan_addresses leads the list only while it is chosen, so with two detected addresses,
// picking index 2 leaves that address at index 1. Read the list again afterwards.
void CoreHost::choose_address(std::size_t index) {
    const auto choices = razorezi::address_choices(config_);
    if (index >= choices.size()) return;
    config_.lan_ip = choices[index].address;
    runtime_->show_address(config_);
}

std::string CoreHost::network_name_url() {
    const std::string name = runtime_->network_name();
    return name.empty() ? "" : url_at(config_, name);
}

std::string CoreHost::public_network() { return platform::public_network_name(); }

std::string CoreHost::post_text(const std::string& text) {
    const auto posted = runtime_->post_own_text(text);
    // Null when the result holds something other than a refusal, which means the text was posted.
    const auto* refusal = std::get_if<PostRefusal>(&posted);
    if (refusal == nullptr) return "";
    switch (*refusal) {
        case PostRefusal::empty:
            return "The text is empty";
        case PostRefusal::too_long:
            return "The text is too long: at most " + std::to_string(runtime_->board().limits().max_entry_bytes) +
                   " bytes";
        case PostRefusal::not_utf8:
            break;
    }
    return "The text must be valid UTF-8";
}

std::vector<BoardText> CoreHost::text_entries() {
    std::vector<BoardText> texts;
    for (auto& entry : runtime_->board().entries())
        texts.push_back({entry.id, std::move(entry.text), std::move(entry.from), std::move(entry.device), entry.time});
    return texts;
}

std::vector<std::string> CoreHost::send_files(const std::vector<std::filesystem::path>& files, std::string& error) {
    return runtime_->send_files(files, error);
}

std::string CoreHost::authority_fingerprint() {
    // Fetched once, so the value that is checked is the one used. The secure flag alone is not
    // enough, since it can be set through config() while the runtime has no identity.
    const auto identity = runtime_->identity();
    return config_.secure && identity ? identity->fingerprint() : "";
}

std::string CoreHost::trust_url() { return config_.secure && runtime_->identity() ? razorezi::trust_url(config_) : ""; }

std::string CoreHost::forget_authority() {
    if (runtime_->identity()) return "The certificate authority is in use by this run; stop sharing first.";
    return razorezi::forget_authority();
}

}  // namespace razorezi
