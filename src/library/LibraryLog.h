// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLoggingCategory>

// Silent unless enabled (QT_LOGGING_RULES="keyloom.library.debug=true"). Never logs snippet
// text or preference values.
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
