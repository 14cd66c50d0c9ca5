// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Which desktop session a display gets, and what the compositor bindings run.
#include "app/LiveSession.h"
#include "app/WlrootsSession.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopSession, DetectsTheDesktopFromWhatTheProbeSaw)
{
    const struct
    {
        const char* platform;
        QStringList desktops;
        bool fakeInput, virtualKeyboard, gtkShell;
        Desktop expected;
    } rows[] = {
        {"xcb", {}, false, false, false, Desktop::x11},
        {"xcb", {"KDE"}, false, false, false, Desktop::x11}, // Plasma on X11
        {"offscreen", {"GNOME"}, false, false, false, Desktop::none},
        {"wayland", {}, true, false, false, Desktop::kde}, // KWin lets us type
        {"wayland", {"KDE"}, false, false, false, Desktop::kde},
        {"wayland", {"ubuntu", "GNOME"}, false, false, true, Desktop::gnome},
        {"wayland", {"gnome"}, false, false, false, Desktop::gnome},
        {"wayland", {}, false, false, true, Desktop::gnome},  // mutter without a desktop name
        {"wayland", {}, false, true, true, Desktop::wlroots}, // gtk-shell, but clients may type
        {"wayland", {"sway"}, false, true, false, Desktop::wlroots},
        {"wayland", {}, false, false, false, Desktop::wlroots},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.platform << " " << row.desktops.join(':').toStdString() << " "
                     << row.fakeInput << row.virtualKeyboard << row.gtkShell);
        DesktopProbe probe;
        probe.platform = QLatin1String(row.platform);
        probe.currentDesktops = row.desktops;
        probe.fakeInput = row.fakeInput;
        probe.virtualKeyboard = row.virtualKeyboard;
        probe.gtkShell = row.gtkShell;
        EXPECT_EQ(detectDesktop(probe), row.expected);
    }
}

TEST(DesktopSession, CompositorBindingsRunTheCommandOfTheirChord)
{
    constexpr uint8_t ctrlAlt = Chord::control | Chord::alt;
    const struct
    {
        Chord chord;
        const char* command;
    } rows[] = {
        {{u' ', ctrlAlt}, "pick"},      {{u'1', ctrlAlt}, "deliver 1"},
        {{u'9', ctrlAlt}, "deliver 9"}, {{u'3', Chord::control}, ""}, // not one of the app's chords
        {{u'x', ctrlAlt}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(WlrootsSession::hotKeyCommand(row.chord), QLatin1String(row.command));
    }
}

} // namespace
