// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Every hot key backend's spelling of the same chords: the desktops must bind the keys the
// registry asked for.
#include "hotkeys/HotKeyCenter.h"
#include "hotkeys/kde/KGlobalAccelHotKeyBackend.h"
#include "hotkeys/portal/PortalHotKeyBackend.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "hotkeys/x11/X11HotKeyBackend.h"

#include <gtest/gtest.h>

namespace {

TEST(ChordSpelling, EveryBackendNamesTheChordTheRegistryAskedFor)
{
    constexpr int qtCtrl = 0x04000000, qtAlt = 0x08000000, qtShift = 0x02000000,
                  qtMeta = 0x10000000;
    const struct
    {
        Chord chord;
        const char* sway;
        const char* portal;
        int qtKey;
        const char* kdeAction;
        uint16_t xModifiers;
    } rows[] = {
        {{u' ', Chord::control | Chord::alt},
         "Ctrl+Mod1+space",
         "CTRL+ALT+space",
         qtCtrl | qtAlt | 0x20,
         "pick",
         XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1},
        {{u'1', Chord::control | Chord::alt},
         "Ctrl+Mod1+1",
         "CTRL+ALT+1",
         qtCtrl | qtAlt | 0x31,
         "type-1",
         XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1},
        {{u'9', Chord::control | Chord::alt},
         "Ctrl+Mod1+9",
         "CTRL+ALT+9",
         qtCtrl | qtAlt | 0x39,
         "type-9",
         XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1},
        {{u'5', Chord::shift | Chord::super},
         "Shift+Mod4+5",
         "SHIFT+LOGO+5",
         qtShift | qtMeta | 0x35,
         "type-5",
         XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4},
        {{u'x', Chord::control}, "", "", qtCtrl | 0x78, "", XCB_MOD_MASK_CONTROL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString(QChar(row.chord.key)).toStdString());
        EXPECT_EQ(SwayHotKeyBackend::chordName(row.chord), QLatin1String(row.sway));
        EXPECT_EQ(PortalHotKeyBackend::trigger(row.chord), QLatin1String(row.portal));
        EXPECT_EQ(KGlobalAccelHotKeyBackend::qtKey(row.chord), row.qtKey);
        EXPECT_EQ(KGlobalAccelHotKeyBackend::actionName(row.chord), QLatin1String(row.kdeAction));
        EXPECT_EQ(X11HotKeyBackend::xModifiers(row.chord), row.xModifiers);
    }

    // The registry's default chords, decoded once, reach every backend as the chords above.
    const std::optional<Chord> space =
        HotKeyCenter::chord(HotKeyCenter::keyCodeSpace, HotKeyCenter::defaultModifiers);
    ASSERT_TRUE(space);
    EXPECT_EQ(SwayHotKeyBackend::chordName(*space), QStringLiteral("Ctrl+Mod1+space"));
    for (std::size_t i = 0; i < HotKeyCenter::digitKeyCodes.size(); ++i) {
        const std::optional<Chord> digit =
            HotKeyCenter::chord(HotKeyCenter::digitKeyCodes[i], HotKeyCenter::defaultModifiers);
        ASSERT_TRUE(digit);
        EXPECT_EQ(PortalHotKeyBackend::trigger(*digit), QStringLiteral("CTRL+ALT+%1").arg(i + 1));
    }
}

} // namespace
