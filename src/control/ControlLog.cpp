// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ControlLog.h"

Q_LOGGING_CATEGORY(lcControl, "keyloom.control", QtWarningMsg)
