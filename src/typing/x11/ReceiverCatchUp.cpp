// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ReceiverCatchUp.h"

#include "FocusedClientSync.h"

ReceiverCatchUp::ReceiverCatchUp() = default;
ReceiverCatchUp::~ReceiverCatchUp() = default;

void ReceiverCatchUp::watch(Display* main)
{
    if (!m_sync && main)
        m_sync = std::make_unique<FocusedClientSync>(main);
}

void ReceiverCatchUp::bound(const std::vector<unsigned>& keycodes)
{
    const std::uint32_t serial = m_sync ? m_sync->ping() : 0;
    const Clock::time_point now = Clock::now();
    for (unsigned keycode : keycodes)
        m_keys[keycode] = KeyState{serial, now};
}

void ReceiverCatchUp::pressed(const std::vector<unsigned>& keycodes)
{
    if (keycodes.empty())
        return;
    const std::uint32_t serial = m_sync ? m_sync->ping() : 0;
    const Clock::time_point now = Clock::now();
    for (unsigned keycode : keycodes) {
        KeyState& key = m_keys[keycode];
        key.pressed = true;
        key.pressPing = serial;
        m_quiet.markUsed(keycode, now);
    }
}

bool ReceiverCatchUp::mayRebind(unsigned keycode) const
{
    const auto it = m_keys.find(keycode);
    if (it == m_keys.end() || !it->second.pressed)
        return true;
    const KeyState& key = it->second;
    if (key.pressPing && m_sync && m_sync->answers())
        return m_sync->confirmed(key.pressPing);
    return m_quiet.isQuiet(keycode, Clock::now());
}

bool ReceiverCatchUp::pressable(unsigned keycode) const
{
    const auto it = m_keys.find(keycode);
    if (it == m_keys.end())
        return true;
    const KeyState& key = it->second;
    if (key.boundPing && m_sync && m_sync->answers())
        return m_sync->confirmed(key.boundPing);
    return Clock::now() - key.boundAt >= bindSettle;
}

void ReceiverCatchUp::forget()
{
    m_keys.clear();
    m_quiet.forget();
}
