// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "X11Access.h"
#include "typing/TypingEnvironment.h"

#include <QJsonValue>

#include <memory>

class ModifierWatch;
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

// Before each keystroke: waits while the user holds Shift, Control, Alt or Super or any other
// key (keys the user holds are never released for them; a key of a hot key may still hold the
// keyboard grabbed) and while `ownWindowHasKeyboard` answers true. Gives up with a reason once a
// key has been held for `modifierLimit` seconds. Whether the
// keyboard is free is read from the server, under a server grab that lasts until the keystroke
// that follows has been sent; while paused, each modifier event from `watch` (may be null) and
// each change of the focus window checks again, and a timer besides.
//
// With a `pin`, the delivery is tied to the window that has the keyboard (input focus and active
// window) when its first keystroke is cleared; once the keyboard has moved to another window the
// wait gives up with "Typing stopped: the window changed." and nothing more is sent. The check is
// made under the same server grab, so no keystroke can follow a move. Our own windows wait at
// most `ownWindowLimit` seconds (the tray menu or picker closing).
struct DeliveryPin
{
    std::weak_ptr<Cancellation> delivery;
    quint64 focus = 0;
    quint64 active = 0;
};
// The server grab of one connection, from the check until the keystroke after it is out
// (released on the next turn of the event loop); a check while it is held takes no second one.
class ServerHold : public std::enable_shared_from_this<ServerHold>
{
public:
    explicit ServerHold(std::shared_ptr<X11Connection> connection);
    void forKeystroke();

private:
    std::shared_ptr<X11Connection> m_connection;
    bool m_held = false;
};
void waitForKeyboardFree(std::shared_ptr<X11Connection> connection,
                         std::shared_ptr<ServerHold> hold, std::shared_ptr<ModifierWatch> watch,
                         std::function<bool()> ownWindowHasKeyboard, CancellationPtr cancellation,
                         TypingEnvironment::Cleared done,
                         std::shared_ptr<DeliveryPin> pin = nullptr);
constexpr double modifierLimit = 5.0;
constexpr double ownWindowLimit = 2.0;

// Waits until `window` is the active window (checked at once, then every 10 ms); gives up with a
// reason after `activeWindowLimit` seconds.
void waitForActiveWindow(std::shared_ptr<X11Connection> connection, quint64 window,
                         CancellationPtr cancellation, TypingEnvironment::Cleared done);
constexpr double activeWindowLimit = 2.0;

// The live prepare: waits until Shift, Control, Alt, Super and every other key are released and
// no other client holds the keyboard grabbed (checking every 0.02 s, at most 75 times, the first
// check at once). Cancellation ends every wait at once. While `ownWindowHasKeyboard` answers
// true, the keyboard is ours (an open menu's grab, which is left alone) and only keys count.
void waitForModifierRelease(std::shared_ptr<X11Connection> connection, CancellationPtr cancellation,
                            TypingEnvironment::Done done,
                            std::function<bool()> ownWindowHasKeyboard = {});

// Shift, Control, Mod1 (Alt) and Mod4 (Super) held on the X server now; Lock and Num Lock
// do not count. 0 without a display.
unsigned heldModifiers(const X11Connection& connection);
// The lowest keycode that is down on the X server now (modifiers too); 0 for none.
unsigned heldKeycode(const X11Connection& connection);
