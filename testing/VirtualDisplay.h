#pragma once

// An X server of the test's own: Xvfb, started for the test and stopped with
// it, with no window manager. Nothing on it gives the keyboard to a window
// unless the program asks the server to, and no tray or other client is
// there unless the test puts one there: what a program does on a bare X
// display is seen as it is.
//
// The server picks a free display number itself (-displayfd), so tests
// running side by side never meet. Start it from the test's main thread.

#include <string>

namespace korvane::testing {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Whether the server is running; when not, error() says why.
    bool isRunning() const { return !m_name.empty(); }
    // The value of DISPLAY that reaches it (":N").
    const std::string& name() const { return m_name; }
    const std::string& error() const { return m_error; }

private:
    int m_pid = -1;
    std::string m_name;
    std::string m_error;
};

} // namespace korvane::testing
