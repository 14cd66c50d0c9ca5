// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/LibraryLog.h"

Q_LOGGING_CATEGORY(lcLibrary, "keyloom.library", QtCriticalMsg)
