// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when that is unset or not an
// absolute path.
QString userConfigHome();
