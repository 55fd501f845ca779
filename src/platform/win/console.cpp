/*
 * Sets the console to UTF-8, reads typed lines as UTF-16 and converts them, and lets a thread
 * sleep until the user interrupts the program. InterruptWait creates the event that the control
 * handler sets and wait() blocks on; as that event is one global, only one InterruptWait may exist
 * at a time.
 */
#include "platform/console.hpp"

#include <windows.h>

#include <atomic>
#include <iostream>

#include "platform/path_text.hpp"

namespace razorezi::platform {

namespace {

// Set by the console's control handler (its own thread), waited on by wait().
HANDLE interrupted = nullptr;

BOOL WINAPI on_control(DWORD event) {
    // FALSE passes other events, such as a logoff, on to the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (interrupted != nullptr) ::SetEvent(interrupted);
    return TRUE;
}

bool stdin_is_console() {
    DWORD mode = 0;
    // GetConsoleMode fails for a pipe or a file, which tells redirected input from a console.
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace

void prepare_console() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

bool read_console_line(std::istream& in, std::string& line) {
    if (&in != &std::cin || !stdin_is_console()) {
        if (!std::getline(in, line)) return false;
        // getline drops only the \n, so a redirected CRLF line still ends in \r.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    // The console's UTF-16 text, whatever its code page.
    std::wstring wide;
    wchar_t buffer[256];
    for (;;) {
        DWORD read = 0;
        // A long line arrives in pieces: 300 characters and their CRLF take one read of 256 and
        // one of 46.
        if (!::ReadConsoleW(::GetStdHandle(STD_INPUT_HANDLE), buffer, 256, &read, nullptr) || read == 0) {
            // Input that ends after some text still gives that text as a last line.
            if (wide.empty()) return false;
            break;
        }
        wide.append(buffer, read);
        if (wide.back() == L'\n') break;
    }
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
    line = utf8_of(std::wstring_view(wide));
    return true;
}

InterruptWait::InterruptWait() {
    // Manual reset: the event stays set, so an interrupt that comes before wait() makes it return
    // at once.
    interrupted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptWait::~InterruptWait() {
    ::SetConsoleCtrlHandler(on_control, FALSE);
    ::CloseHandle(interrupted);
    interrupted = nullptr;
}

void InterruptWait::wait() { ::WaitForSingleObject(interrupted, INFINITE); }

}  // namespace razorezi::platform
