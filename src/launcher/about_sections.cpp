/*
 * Puts together the text of the About dialog as plain data: three lists of label/value rows and
 * two blocks of prose. Some values are identity constants, the others are looked up by key in the
 * metadata record passed in. No widget is touched and no state is kept between calls.
 */
#include "launcher/about_sections.hpp"

#include <algorithm>
#include <string_view>

#include "about/identity.hpp"

namespace razorezi::launcher {

namespace {

// Compares keys exactly, including case, and takes the first match if a key occurs twice.
std::string lookup(const MetaRecord& meta, std::string_view key) {
    const auto found = std::find_if(meta.begin(), meta.end(), [&](const auto& member) { return member.first == key; });
    return found == meta.end() ? std::string() : found->second;
}

}  // namespace

// Row labels and record keys differ: the row "Build Number" reads the key "Build". A label can be
// reworded freely, but a key has to match the record or its value comes out blank.
std::vector<AboutSection> about_sections(const MetaRecord& meta) {
    auto value = [&](std::string_view key) { return lookup(meta, key); };
    auto text = [](std::string_view constant) { return std::string(constant); };
    return {
        {"Core Information",
         {{"App Name", text(APP_NAME)},
          {"Tagline", text(TAGLINE)},
          {"Version", value("Version")},
          {"Build Number", value("Build")},
          {"Release Date", text(DATE)},
          {"Author/Designer", value("Author")},
          {"Company Name", value("Company")},
          {"Website", value("Website")},
          {"Support Email", value("Support")}},
         "",
         true},
        {"Technical Information",
         {{"Server Version", value("Server")},
          {"Runtime Version", value("Runtime")},
          {"Operating System", value("OS")},
          {"Local IP Address", value("IP")},
          {"HTTP Port", value("HTTP Port")},
          {"WebSocket Port", value("WS Port")}},
         "",
         true},
        {"Legal Information", {{"Copyright", value("Copyright")}, {"License Type", value("License")}}, "", true},
        {"Terms of Use", {}, text(TERMS), false},
        {"Privacy Notice", {}, text(PRIVACY), false},
    };
}

}  // namespace razorezi::launcher
