// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "AppDelegate.h"

void AppDelegate::applicationDidFinishLaunching(const Launch& launch)
{
    if (launch.isUITesting())
        return;
    if (launch.isRunningTests())
        return;
    launch.registerDefaultHotKeys();
    if (launch.isTrusted())
        return;
    launch.requestAccess();
}
