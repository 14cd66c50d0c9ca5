// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <functional>

// The launch work done once the application is up: nothing in a test launch mode; otherwise
// register the default hot keys, then ask for input access only when it is missing.
class AppDelegate
{
public:
    struct Launch
    {
        std::function<bool()> isUITesting;
        std::function<bool()> isRunningTests;
        std::function<void()> registerDefaultHotKeys;
        std::function<bool()> isTrusted;
        std::function<void()> requestAccess;
    };

    static void applicationDidFinishLaunching(const Launch& launch);
};
