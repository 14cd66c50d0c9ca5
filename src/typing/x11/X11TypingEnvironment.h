#pragma once

#include "X11Access.h"
#include "typing/TypingEnvironment.h"

#include <QJsonValue>

#include <memory>

class X11Connection;

// The typing environment over the X server: XTEST keystrokes, the CLIPBOARD selection, the
// X11 input check, modifier keys held on the server and boot-time waits. `settings` is read at
// the start of each delivery; `notice` shows why keystrokes cannot be sent when access is
// asked for. The composition root makes it once, after the application object, and destroys
// it before. Needs a QGuiApplication.
// `ownWindowHasKeyboard` tells whether one of the app's own windows or menus holds the keyboard
// (keystrokes wait meanwhile); `pasteChords` reads the user's paste chords (the preferences
// value "pasteChords").
TypingEnvironment makeX11TypingEnvironment(std::shared_ptr<X11Connection> connection,
                                           std::function<TypingSettings()> settings,
                                           X11Access::Notice notice = {},
                                           std::function<bool()> ownWindowHasKeyboard = {},
                                           std::function<QJsonValue()> pasteChords = {});

// Before each keystroke: waits while the user holds Shift, Control, Alt or Super (keys the
// user holds are never released for them) and while `ownWindowHasKeyboard` answers true.
// Gives up with a reason once a modifier has been held for `modifierLimit` seconds.
void waitForKeyboardFree(std::shared_ptr<X11Connection> connection,
                         std::function<bool()> ownWindowHasKeyboard, CancellationPtr cancellation,
                         TypingEnvironment::Cleared done);
constexpr double modifierLimit = 5.0;

// Waits until `window` is the active window (checked at once, then every 10 ms); gives up with a
// reason after `activeWindowLimit` seconds.
void waitForActiveWindow(std::shared_ptr<X11Connection> connection, quint64 window,
                         CancellationPtr cancellation, TypingEnvironment::Cleared done);
constexpr double activeWindowLimit = 2.0;

// The live prepare: waits until Shift, Control, Alt and Super are released (checking every
// 0.02 s, at most 75 times, the first check at once), then 0.15 s more. Cancellation ends
// every wait at once.
void waitForModifierRelease(std::shared_ptr<X11Connection> connection, CancellationPtr cancellation,
                            TypingEnvironment::Done done);

// Shift, Control, Mod1 (Alt) and Mod4 (Super) held on the X server now; Lock and Num Lock
// do not count. 0 without a display.
unsigned heldModifiers(const X11Connection& connection);
