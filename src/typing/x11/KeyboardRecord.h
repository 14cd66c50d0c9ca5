// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// What we have changed on the keyboard of one display, written down before each change in a
// small private file (0600, in the user's runtime folder) and removed once everything is put
// back. A start after a kill or a crash reads it and repairs the keyboard. It holds keycodes,
// key symbols and the Caps Lock state, never text.
class KeyboardRecord
{
public:
    using Symbols = std::vector<std::uint32_t>;
    struct Changes
    {
        // Per keycode (empty before we bound it), every set of symbols we may have left on it.
        std::map<unsigned, std::set<Symbols>> keys;
        // We released Caps Lock: it was on.
        bool capsLock = false;
        bool empty() const { return keys.empty() && !capsLock; }
    };

    // `path` empty: nothing is written or read.
    KeyboardRecord(QString path, QString display);

    // $XDG_RUNTIME_DIR/keyloom-keyboard.json; empty without a private runtime folder.
    static QString defaultPath();

    // Before binding `symbols` on an empty `keycode`.
    void noteBinding(unsigned keycode, Symbols symbols);
    // Before Caps Lock is released, and once it is locked again.
    void noteCapsLockReleased(bool released);
    // Once every key we bound is empty again.
    void noteKeysRestored();

    // What a run of this display that has ended left behind (nothing when the record is of
    // another display, of a run still alive, or unreadable); removes it from disk.
    Changes takeLeftOver();

    const Changes& changes() const { return m_changes; }

private:
    void save() const;

    QString m_path;
    QString m_display;
    Changes m_changes;
};
