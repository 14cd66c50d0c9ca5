// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "hotkeys/wayland/SwayHotKeyBackend.h"

#include <gtest/gtest.h>

TEST(SwayHotKeyBackendTest, FindsTheChordsTheUsersConfigurationBindsInAnySpelling)
{
    const QString config =
        QStringLiteral("set $mod Mod4\n"
                       "set $hyper Ctrl+Alt\n"
                       "bindsym $mod+Return exec foot\n"
                       "bindsym --no-repeat --to-code Alt+Control+1 exec something\n"
                       "  bindsym $hyper+space exec launcher\n"
                       "bindcode 10 exec other\n"
                       "# bindsym Ctrl+Mod1+2 exec commented\n");
    EXPECT_EQ(SwayHotKeyBackend::boundInConfig(config),
              QStringList({"Mod4+return", "Ctrl+Mod1+1", "Ctrl+Mod1+space"}));
}
