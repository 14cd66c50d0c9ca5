// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "AppRoot.h"

// The backends of this session, chosen once: the X11 ones when the application runs on an X
// display, null ones otherwise (nothing is typed or grabbed; the windows still work).
// Call after the application object exists.
PlatformBackends liveBackends();
