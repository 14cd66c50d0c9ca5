// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLocale>
#include <QStringList>

#include <memory>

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

// While the returned object lives, Keyloom's texts come in the locale's language (English when
// Keyloom has no translation for it), over whatever install() chose: a reply to a caller who
// speaks another language than the app. Main thread only.
std::shared_ptr<void> speak(const QLocale& locale, const QStringList& searchFolders = folders());

} // namespace Translations
