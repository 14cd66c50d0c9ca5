// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "RemoteDesktopSession.h"
#include "typing/TypingEnvironment.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class PortalClipboard;

// Why a paste cannot happen on this desktop: without the Clipboard portal (GNOME before 47)
// GNOME gives ordinary applications no way to set the clipboard while another window has the
// keyboard.
QString gnomeClipboardProblem();

// The typing environment on GNOME: keysyms through a remote-desktop session (the characters on
// the user's layout), each keystroke only once the previous one was acknowledged, the hot key's
// keys up (`keysMayBeHeld`) and the clipboard settled; every other character, and paste mode,
// through `clipboard` (the portal's, on the same session; none: every save and put fails with
// gnomeClipboardProblem()); boot-time waits. `keymap` gives the user's keymap as XKB text;
// `notice` shows why typing is impossible when access is asked for (and asks for the session
// again).
TypingEnvironment makePortalTypingEnvironment(std::shared_ptr<RemoteDesktopSession> session,
                                              std::function<QByteArray()> keymap,
                                              std::function<void(const QString&)> notice,
                                              std::function<TypingSettings()> settings = {},
                                              std::shared_ptr<PortalClipboard> clipboard = {},
                                              std::function<bool()> keysMayBeHeld = {});
