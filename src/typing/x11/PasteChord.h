// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TypingEnvironment.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

class X11Connection;

// The paste gesture a window understands, chosen from its WM_CLASS (instance or class name,
// compared without case): the user's own table first (WM_CLASS -> "Ctrl+V", "Ctrl+Shift+V" or
// "Shift+Insert"), then the built-in one: Shift+Insert with PRIMARY for xterm and urxvt,
// Ctrl+Shift+V for other terminal emulators, Ctrl+V everywhere else.
TypingEnvironment::PasteGesture pasteGestureFor(const QString& instanceName,
                                                const QString& className,
                                                const QHash<QString, QString>& userChords);

// The user's table from the preferences value `pasteChords` (an object); entries whose chord is
// not one of the three are ignored.
QHash<QString, QString> userPasteChords(const QJsonValue& value);

// WM_CLASS (instance, class) of the window that has the keyboard now, looking up from the
// focus window to the first window that carries one. Empty without a display.
QPair<QString, QString> focusedWindowClass(const X11Connection& connection);

// The active window (_NET_ACTIVE_WINDOW, else the input focus); 0 when none.
quint64 activeWindowId(const X11Connection& connection);

// The window with the input focus (1 for PointerRoot); 0 when none.
quint64 inputFocus(const X11Connection& connection);
// True when two windows were made by the same X client: the server hands each client its own
// range of ids, so their bits above the server's id mask agree.
bool sameClient(const X11Connection& connection, quint64 one, quint64 other);
