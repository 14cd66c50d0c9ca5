#pragma once

#include "typing/TypingEnvironment.h"

// The typing environment over the X server: XTEST keystrokes, the CLIPBOARD selection, the
// X11 input check, modifier keys held on the server and boot-time waits. The app installs it
// with TypingEnvironment::setLiveProvider(makeX11TypingEnvironment). Needs a QGuiApplication.
TypingEnvironment makeX11TypingEnvironment();

// The live prepare: waits until Shift, Control, Alt and Super are released (checking every
// 0.02 s, at most 75 times, the first check at once), then 0.15 s more. Cancellation ends
// every wait at once.
void waitForModifierRelease(CancellationPtr cancellation, TypingEnvironment::Done done);

// Shift, Control, Mod1 (Alt) and Mod4 (Super) held on the X server now; Lock and Num Lock
// do not count. 0 without a display.
unsigned heldModifiers();
