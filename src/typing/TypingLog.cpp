// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "TypingLog.h"

Q_LOGGING_CATEGORY(lcTyping, "keyloom.typing", QtWarningMsg)
