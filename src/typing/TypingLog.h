// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLoggingCategory>

// The typing engine's logging category ("keyloom.typing"), silent below warnings by default.
// Never log snippet text or anything derived from it.
Q_DECLARE_LOGGING_CATEGORY(lcTyping)
