// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <functional>

// Keeps Caps Lock released while keystrokes are sent (it would invert letters) and locks it
// again afterwards, on every path. Display-free: the poster gives it the way to read and set the
// lock. Main thread only.
class CapsLockGuard
{
public:
    struct Lock
    {
        std::function<bool()> isLocked;
        // Must have taken effect when it returns (the quit path closes the display next).
        std::function<void(bool locked)> setLocked;
    };

    explicit CapsLockGuard(Lock lock);

    // Releases Caps Lock if it is on. Calls nest; the outermost release() locks it again.
    void engage();
    void release();
    // Locks Caps Lock again now if we released it, whatever the nesting (quit, SIGTERM); later
    // release() calls then do nothing.
    void restoreNow();
    bool engaged() const { return m_depth > 0; }

private:
    Lock m_lock;
    int m_depth = 0;
    bool m_relock = false;
};
