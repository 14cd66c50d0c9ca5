// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <cstdint>

// A key chord as every hot key backend takes it: one key and the modifiers held with it. The
// registry turns its own codes into chords (HotKeyCenter::chord); no backend reads those codes.
struct Chord
{
    enum Modifier : uint8_t {
        control = 0x1,
        alt = 0x2,
        shift = 0x4,
        super = 0x8,
    };

    // The key by the character it types unshifted: ' ' for Space, '1'…'9' for the digits of the
    // main row. For these keys that is also the X keysym and the Qt key code.
    char16_t key = 0;
    // Modifier bits, or-ed.
    uint8_t modifiers = 0;

    bool has(Modifier modifier) const { return (modifiers & modifier) != 0; }
    // 1…9 for a digit key, 0 for any other.
    int digit() const { return key >= u'1' && key <= u'9' ? int(key - u'0') : 0; }
    bool isSpace() const { return key == u' '; }
    // The key's name as desktops spell it in shortcuts: "space", "1"…"9".
    QString keyName() const { return isSpace() ? QStringLiteral("space") : QString(QChar(key)); }

    friend bool operator==(const Chord&, const Chord&) = default;
};
