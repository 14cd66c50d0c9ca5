// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "hotkeys/HotKeyCenter.h"

#include <gtest/gtest.h>

TEST(SwayHotKeyBackendTest, NamesTheDefaultChordsAsSwaySpellsThem)
{
    using C = HotKeyCenter;
    EXPECT_EQ(SwayHotKeyBackend::chordName(C::keyCodeSpace, C::defaultModifiers),
              QStringLiteral("Ctrl+Mod1+space"));
    for (std::size_t i = 0; i < C::digitKeyCodes.size(); ++i)
        EXPECT_EQ(SwayHotKeyBackend::chordName(C::digitKeyCodes[i], C::defaultModifiers),
                  QStringLiteral("Ctrl+Mod1+%1").arg(i + 1));
    EXPECT_EQ(SwayHotKeyBackend::chordName(0, C::defaultModifiers), QString());
}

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
