// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QLoggingCategory>

// The Wayland adapters' logging category ("keyloom.wayland"), silent below warnings by default.
// Never log snippet or clipboard text.
Q_DECLARE_LOGGING_CATEGORY(lcWayland)
