#pragma once

#include "X11Access.h"
#include "typing/TypingEnvironment.h"

#include <memory>

class X11Connection;

// The typing environment over the X server: XTEST keystrokes, the CLIPBOARD selection, the
// X11 input check, modifier keys held on the server and boot-time waits. `settings` is read at
// the start of each delivery; `notice` shows why keystrokes cannot be sent when access is
// asked for. The composition root makes it once, after the application object, and destroys
// it before. Needs a QGuiApplication.
TypingEnvironment makeX11TypingEnvironment(std::shared_ptr<X11Connection> connection,
                                           std::function<TypingSettings()> settings,
                                           X11Access::Notice notice = {});

// The live prepare: waits until Shift, Control, Alt and Super are released (checking every
// 0.02 s, at most 75 times, the first check at once), then 0.15 s more. Cancellation ends
// every wait at once.
void waitForModifierRelease(std::shared_ptr<X11Connection> connection, CancellationPtr cancellation,
                            TypingEnvironment::Done done);

// Shift, Control, Mod1 (Alt) and Mod4 (Super) held on the X server now; Lock and Num Lock
// do not count. 0 without a display.
unsigned heldModifiers(const X11Connection& connection);
