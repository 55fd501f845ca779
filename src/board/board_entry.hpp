#pragma once

#include <cstdint>
#include <string>

namespace razorezi {

// One text on the board.
struct BoardEntry {
    std::uint64_t id = 0;  // unique for the run, growing
    std::string text;      // valid UTF-8
    std::string from;      // the sender's address ("192.168.1.23")
    std::string device;    // a short name of its device ("Android phone"); may be empty
    std::int64_t time = 0; // when it was posted, seconds since 1970 (UTC)
};

// One file the computer handed to the devices, as the page offers it.
struct SentFile {
    std::string name;      // its name in the share's top folder
    std::int64_t time = 0; // when it was sent, seconds since 1970 (UTC)
};

}  // namespace razorezi
