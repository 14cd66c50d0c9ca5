#pragma once

#include "typing/TypingEnvironment.h"

// The typing environment over the X server: XTEST keystrokes, the CLIPBOARD selection, the
// X11 input check, modifier keys held on the server and boot-time waits. The app installs it
// with TypingEnvironment::setLiveProvider(makeX11TypingEnvironment). Needs a QGuiApplication.
// `ownWindowHasKeyboard` tells whether one of the app's own windows or menus holds the keyboard
// (deliveries pause meanwhile).
TypingEnvironment makeX11TypingEnvironment(std::function<bool()> ownWindowHasKeyboard = {});

// Before each keystroke: waits while the user holds Shift, Control, Alt or Super (keys the
// user holds are never released for them) and while `ownWindowHasKeyboard` answers true.
// Gives up with a reason once a modifier has been held for `modifierLimit` seconds.
void waitForKeyboardFree(std::function<bool()> ownWindowHasKeyboard, CancellationPtr cancellation,
                         TypingEnvironment::Cleared done);
constexpr double modifierLimit = 5.0;

// Waits until `window` is the active window (checked at once, then every 10 ms); gives up with a
// reason after `activeWindowLimit` seconds.
void waitForActiveWindow(quint64 window, CancellationPtr cancellation,
                         TypingEnvironment::Cleared done);
constexpr double activeWindowLimit = 2.0;

// The live prepare: waits until Shift, Control, Alt and Super are released (checking every
// 0.02 s, at most 75 times, the first check at once), then 0.15 s more. Cancellation ends
// every wait at once.
void waitForModifierRelease(CancellationPtr cancellation, TypingEnvironment::Done done);

// Shift, Control, Mod1 (Alt) and Mod4 (Super) held on the X server now; Lock and Num Lock
// do not count. 0 without a display.
unsigned heldModifiers();
