// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;

namespace Translations {

// Where keyloom_<language>.qm files are looked for, in order: beside the executable (a build
// tree) and in the installed data folder relative to it, so a relocated install still finds them.
QStringList folders();

// Installs Keyloom's translation for the first of the locale's interface languages that has one,
// and Qt's own (dialog buttons, context menus) when the system has it. English, the source
// language, needs none. Returns whether Keyloom's own translation was installed.
bool install(QCoreApplication& app, const QLocale& locale = QLocale::system(),
             const QStringList& searchFolders = folders());

} // namespace Translations
