#pragma once

#include <iosfwd>
#include <string>

namespace razorezi::platform {

// Makes the console show and take UTF-8 text (the code pages of cmd.exe and
// Windows Terminal; POSIX terminals already do).
void prepare_console();

// One line of input as UTF-8 text, without its line end; false at the end
// of input. Reads the console itself where the system's byte stream would
// lose what is not in the console's code page.
bool read_console_line(std::istream& in, std::string& line);

// Waits for Ctrl+C. Made before any thread starts, so that the interrupt
// reaches only wait() and no other thread of the program.
class InterruptWait {
public:
    InterruptWait();
    ~InterruptWait();
    InterruptWait(const InterruptWait&) = delete;
    InterruptWait& operator=(const InterruptWait&) = delete;

    // Returns once Ctrl+C was pressed (or the interrupt signal came).
    void wait();
};

}  // namespace razorezi::platform
