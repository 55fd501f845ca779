/*
 * Announces the share under a name built from the computer's name and withdraws it once, at stop()
 * or destruction, whichever comes first.
 */
#include "net/share_announcement.hpp"

namespace razorezi {

namespace {

// DNS-SD instance names are one DNS label: at most 63 bytes of UTF-8.
constexpr std::size_t INSTANCE_NAME_BYTES = 63;
constexpr std::string_view INSTANCE_PREFIX = "Razorezi on ";
constexpr std::string_view NAMELESS_INSTANCE = "Razorezi";

bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string share_instance_name(std::string_view computer) {
    if (computer.empty()) return std::string(NAMELESS_INSTANCE);
    std::string name = std::string(INSTANCE_PREFIX) + std::string(computer);
    if (name.size() <= INSTANCE_NAME_BYTES) return name;
    // The prefix takes 12 bytes, so 51 remain. If a two-byte character fills bytes 62 and 63,
    // name[63] is its second byte; cut steps back to 62 and drops the whole character.
    std::size_t cut = INSTANCE_NAME_BYTES;
    while (cut > 0 && continues_a_character(name[cut])) --cut;
    name.resize(cut);
    return name;
}

ShareAnnouncement::ShareAnnouncement(ServiceRegistrar& registrar, std::string_view computer, int port)
    : registrar_(registrar) {
    result_ = registrar_.announce({std::string(SHARE_SERVICE_TYPE), share_instance_name(computer), port});
    live_ = result_.announced();
}

ShareAnnouncement::~ShareAnnouncement() { stop(); }

void ShareAnnouncement::stop() {
    // Also false when announcing failed, so withdraw() only follows a successful announce().
    if (!live_) return;
    live_ = false;
    registrar_.withdraw();
}

}  // namespace razorezi
