#pragma once

using Display = struct _XDisplay;

// The X connection the typing engine talks through: Qt's own when the app runs on xcb, else one
// opened here for the life of the process (tests, offscreen). Main thread only.
namespace X11Connection {
// nullptr when no X display can be reached.
Display* display();
// True when display() was opened here rather than borrowed from Qt.
bool isOwnConnection();
bool hasXTest();
bool hasXkb();
// Reads and drops events queued on our own connection (keymap notifications pile up otherwise).
void drainEvents();
} // namespace X11Connection

// Routes X errors raised while it lives (and synced by it) to a counter instead of the default
// handler, which would end the process.
class XErrorTrap
{
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to process everything sent so far; true when no error came back.
    bool sync();

private:
    Display* m_display;
    int (*m_previous)(Display*, void*);
    int m_errorsBefore;
};
