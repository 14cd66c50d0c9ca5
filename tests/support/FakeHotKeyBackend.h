// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "hotkeys/HotKeyBackend.h"
#include "picker/WindowActivation.h"

#include <QList>

// A hot key backend whose test decides which chords are refused and "presses" chords. It answers
// each grab at once, or, once holdAnswers() is set, when the test calls answerHeld().
class FakeHotKeyBackend : public HotKeyBackend
{
public:
    struct Grab
    {
        uint32_t id;
        Chord chord;
    };

    void installHandler(PressHandler handler) override;
    void grab(uint32_t id, const Chord& chord, Answer answer) override;

    // Later grabs wait for answerHeld(), as a desktop service's replies do.
    void holdAnswers() { m_hold = true; }
    // Answers the held grabs, last asked first (a service need not answer in order).
    void answerHeld();

    // Later grabs of this chord (in the registry's codes) are refused, as when another program
    // owns it.
    void refuse(uint32_t keyCode, uint32_t modifiers);
    // Presses a chord (in the registry's codes): reports the id it was grabbed under. False when
    // it is not grabbed.
    bool press(uint32_t keyCode, uint32_t modifiers);
    // Reports a raw id, as a platform would (0 when it could not read one).
    void pressId(uint32_t id);

    int installCount() const { return m_installCount; }
    const QList<Grab>& grabs() const { return m_grabs; }

private:
    bool decide(uint32_t id, const Chord& chord);

    PressHandler m_handler;
    bool m_hold = false;
    QList<std::pair<uint32_t, std::pair<Chord, Answer>>> m_held;
    int m_installCount = 0;
    QList<Grab> m_grabs;
    QList<Chord> m_refused;
};

// Window activation that the test sets and watches.
class FakeWindowActivation : public WindowActivation
{
public:
    WindowRef activeWindow() override { return active; }
    void activate(WindowRef window) override
    {
        activated.append(window);
        active = window;
    }

    WindowRef active = 0;
    QList<WindowRef> activated;
};
