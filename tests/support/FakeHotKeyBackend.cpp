// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FakeHotKeyBackend.h"

#include "hotkeys/HotKeyCenter.h"

#include <utility>

void FakeHotKeyBackend::installHandler(PressHandler handler)
{
    ++m_installCount;
    m_handler = std::move(handler);
}

void FakeHotKeyBackend::grab(uint32_t id, const Chord& chord, Answer answer)
{
    if (m_hold)
        m_held.append({id, {chord, std::move(answer)}});
    else
        answer(decide(id, chord));
}

void FakeHotKeyBackend::answerHeld()
{
    const auto held = std::exchange(m_held, {});
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        it->second.second(decide(it->first, it->second.first));
}

bool FakeHotKeyBackend::decide(uint32_t id, const Chord& chord)
{
    if (m_refused.contains(chord))
        return false;
    m_grabs.append({id, chord});
    return true;
}

void FakeHotKeyBackend::refuse(uint32_t keyCode, uint32_t modifiers)
{
    if (const std::optional<Chord> chord = HotKeyCenter::chord(keyCode, modifiers))
        m_refused.append(*chord);
}

bool FakeHotKeyBackend::press(uint32_t keyCode, uint32_t modifiers)
{
    const std::optional<Chord> chord = HotKeyCenter::chord(keyCode, modifiers);
    // Look up first: the action may grab further chords.
    for (const Grab& g : std::as_const(m_grabs)) {
        if (chord && g.chord == *chord) {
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
