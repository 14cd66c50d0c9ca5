// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>
#include <QStringList>

// Inspects and adjusts the test X server from a connection of its own, the way another client
// would see it.
namespace X11Session {
// The whole keymap as xkbcomp prints it.
QString keymapDump();
// Keycodes the server reports as down.
QStringList keysDown();
bool capsLocked();
void setCapsLock(bool locked);
// The real modifiers locked now (LockMask, Mod2Mask for Num Lock, …) and setting them.
unsigned lockedModifiers();
void lockModifiers(unsigned mask, unsigned values);
void lockGroup(int group);
int lockedGroup();
// Binds a symbol to every keycode that has none, as a keymap with no free key would have;
// setLayout() undoes it. Returns how many keycodes are still free afterwards.
int bindEveryFreeKeycode();
// Runs setxkbmap with the arguments; true on success.
bool setLayout(const QStringList& arguments);
} // namespace X11Session
