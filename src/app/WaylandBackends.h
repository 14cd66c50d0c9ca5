// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "AppRoot.h"

#include "hotkeys/Chord.h"

#include <QString>

#include <functional>

// The backends of a Wayland session (wlroots compositors: virtual keyboard, data-control
// clipboard, sway bindings for the hot keys). `notice` shows why keystrokes cannot be sent.
PlatformBackends waylandBackends(std::function<void(const QString& reason)> notice);

// The keyloom command a default chord runs where hot keys are compositor bindings: "pick" for
// Ctrl+Alt+Space, "deliver N" for Ctrl+Alt+N (the configured mode, as the hot key has).
QString waylandHotKeyCommand(const Chord& chord);
