/*
 * Feeds whole user agent strings to device_name and compares the short name that comes back; an
 * agent it does not recognise gives an empty name.
 */
#include "board/device_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace razorezi {
namespace {

TEST(DeviceName, NamesTheCommonDevicesFromTheirUserAgents) {
    // The strings overlap, so a narrower word has to win over a broader one: Android agents also
    // say Linux, iPhone and iPad agents also say "like Mac OS X", and the Chromebook shares X11
    // with the Linux PC. The Android phone and tablet are told apart by "Mobile", which only the
    // phone's string has.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36",
         "Android phone"},
        {"Mozilla/5.0 (Linux; Android 13; SM-X700) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
         "Android tablet"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 "
         "Mobile/15E148 Safari/604.1",
         "iPhone"},
        {"Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148", "iPad"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36",
         "Windows PC"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15",
         "Mac"},
        {"Mozilla/5.0 (X11; CrOS x86_64 15633.69.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0 Safari/537.36",
         "Chromebook"},
        {"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", "Linux PC"},
        {"curl/7.88.1", ""},
        {"", ""},
    };
    for (const auto& [agent, name] : cases) EXPECT_EQ(device_name(agent), name) << agent;
}

}  // namespace
}  // namespace razorezi
