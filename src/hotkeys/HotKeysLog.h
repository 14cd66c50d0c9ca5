// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLoggingCategory>

// "keyloom.hotkeys", silent below warnings by default.
Q_DECLARE_LOGGING_CATEGORY(lcHotKeys)
