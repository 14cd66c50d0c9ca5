// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QIcon>

// Icons from the user's icon theme, with the bundled drawings when the theme lacks them.
namespace AppIcons {
// The application icon: the theme's "keyloom" (installed with the program), else the bundled one.
QIcon appIcon();
// The theme's icon when it has one, else the bundled one. Bundled symbols take the colour of the
// application palette's button text at the time of the call: ask again after a palette change.
QIcon addIcon();      // "list-add"
QIcon deleteIcon();   // "edit-delete"
QIcon keyboardIcon(); // "input-keyboard", else the application icon
QIcon grantedIcon();  // "emblem-ok", a green check
} // namespace AppIcons
