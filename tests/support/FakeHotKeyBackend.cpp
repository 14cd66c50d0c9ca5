// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FakeHotKeyBackend.h"

void FakeHotKeyBackend::installHandler(PressHandler handler)
{
    ++m_installCount;
    m_handler = std::move(handler);
}

bool FakeHotKeyBackend::grab(uint32_t id, uint32_t keyCode, uint32_t modifiers)
{
    if (m_refused.contains({keyCode, modifiers}))
        return false;
    m_grabs.append({id, keyCode, modifiers});
    return true;
}

bool FakeHotKeyBackend::press(uint32_t keyCode, uint32_t modifiers)
{
    // Look up first: the action may grab further chords.
    for (const Grab& g : std::as_const(m_grabs)) {
        if (g.keyCode == keyCode && g.modifiers == modifiers) {
            const uint32_t id = g.id;
            pressId(id);
            return true;
        }
    }
    return false;
}

void FakeHotKeyBackend::pressId(uint32_t id)
{
    if (m_handler)
        m_handler(id);
}
