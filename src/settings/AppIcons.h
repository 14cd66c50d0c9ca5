// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QIcon>

// Icons from the user's icon theme, with the bundled drawings when the theme lacks them.
namespace AppIcons {
// The application icon: the theme's "keyloom" (installed with the program), else the bundled one.
QIcon appIcon();
// The tools: the theme's icon, else its symbolic one, else the bundled drawing. They follow the
// application palette as they are drawn: symbols take the button text's colour, and so does a
// theme's grey glyph that would be lost on the button (icons in colour stay as they are).
QIcon addIcon();      // "list-add"
QIcon deleteIcon();   // "edit-delete"
QIcon moveUpIcon();   // "go-up"
QIcon moveDownIcon(); // "go-down"
QIcon undoIcon();     // "edit-undo"
QIcon keyboardIcon(); // "input-keyboard", else the application icon
QIcon grantedIcon();  // "emblem-ok", a green check
} // namespace AppIcons
