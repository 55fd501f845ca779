/*
 * Holds the program's fixed identity texts and declares the two calls that join them with facts
 * known only at run time. The caller fills a RunAddress and get_web_meta returns the finished
 * record, which owns its strings. The record is a vector of pairs, so entries keep the order in
 * which they were listed.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace razorezi {

inline constexpr std::string_view APP_NAME = "Razorezi";
inline constexpr std::string_view TAGLINE = "Secure LAN File Sharing Made Elegant";
inline constexpr std::string_view VERSION = "2.0.0";
// Carries the same day as DATE in another spelling; neither is derived from the other, so change
// both together.
inline constexpr std::string_view BUILD = "2026.02.24.001";
inline constexpr std::string_view DATE = "24 February 2026";
inline constexpr std::string_view AUTHOR = "Zureraz";
inline constexpr std::string_view COMPANY = "Zureraz";
inline constexpr std::string_view WEBSITE = "https://razorezi.zureraz.com";
inline constexpr std::string_view EMAIL = "support@zureraz.com";
// The "2.0" is typed in by hand and does not follow VERSION.
inline constexpr std::string_view SERVER_V = "Zoreziv Server v2.0 (WebSocket Enabled)";
// The escape keeps the sign independent of how this source file is encoded.
inline constexpr std::string_view COPYRIGHT = "\u00a9 2026 Zureraz. All rights reserved.";
inline constexpr std::string_view LICENSE = "Proprietary Software License";
inline constexpr std::string_view TERMS =
    "Razorezi is intended for secure local network file sharing.\n"
    "Unauthorized redistribution, reverse engineering, or modification of this software "
    "without written permission is prohibited.\n"
    "\n"
    "This software is provided \"as is\" without warranty of any kind.";
inline constexpr std::string_view PRIVACY =
    "Razorezi operates entirely within your local network.\n"
    "No files, metadata, or user information are transmitted to external servers.\n"
    "The application does not collect, store, or transmit personal data outside the user\u2019s LAN "
    "environment.";

// get_sys_info fills this by position, so reordering the fields would swap their texts without an
// error.
struct SysInfo {
    std::string runtime;  // e.g. "GCC 12.2.0"
    std::string os;       // e.g. "Linux 6.8.0 (x86_64)"
};

SysInfo get_sys_info();

// The nineteen ordered key/value texts of the metadata record.
using MetaRecord = std::vector<std::pair<std::string, std::string>>;

// Where this run listens, as the record shows it.
struct RunAddress {
    std::string lan_ip;
    // Ports left at 0 are not treated specially: the record shows them as "0".
    int http_port = 0;
    int ws_port = 0;
};

MetaRecord get_web_meta(const RunAddress& where);

}  // namespace razorezi
