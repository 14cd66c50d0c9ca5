// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "FakePasteboard.h"
#include "RecordingPoster.h"
#include "VirtualClock.h"
#include "typing/TypingEnvironment.h"

#include <memory>

// A typing environment for tests: recording poster, fake clipboard, virtual clock (instant by
// default, so a delivery runs to its end through the event loop), switchable trust.
// Copies share their state; environment() stays valid after this object is gone.
class FakeTypingEnvironment
{
public:
    explicit FakeTypingEnvironment(VirtualClock::Mode mode = VirtualClock::Mode::instant);

    TypingEnvironment environment() const;

    std::shared_ptr<RecordingPoster> poster() const { return m_poster; }
    std::shared_ptr<FakePasteboard> pasteboard() const { return m_pasteboard; }
    std::shared_ptr<VirtualClock> clock() const { return m_clock; }

    void setTrusted(bool trusted) { m_state->trusted = trusted; }
    int requestAccessCount() const { return m_state->requestAccessCount; }

    void setSettings(const TypingSettings& settings) { m_state->settings = settings; }
    int settingsReads() const { return m_state->settingsReads; }

    // prepare ends from the event loop at once, unless held; a held prepare ends on release or
    // cancellation.
    void setHoldPrepare(bool hold) { m_state->holdPrepare = hold; }
    void releasePrepare();
    int prepareCount() const { return m_state->prepareCount; }

    // The keyboard gate before each keystroke: while held, keystrokes wait; releaseKeyboard()
    // lets them go, giveUpKeyboard(reason) makes the waiting one fail.
    void holdKeyboard() { m_state->keyboardHeld = true; }
    void releaseKeyboard();
    void giveUpKeyboard(const QString& reason);
    int keyboardWaits() const { return m_state->keyboardWaits; }

private:
    struct State
    {
        bool trusted = true;
        int requestAccessCount = 0;
        TypingSettings settings;
        int settingsReads = 0;
        bool holdPrepare = false;
        int prepareCount = 0;
        std::vector<std::function<void()>> heldPrepares;
        bool keyboardHeld = false;
        int keyboardWaits = 0;
        std::vector<std::function<void(PostFailure)>> keyboardWaiting;
    };

    std::shared_ptr<RecordingPoster> m_poster = std::make_shared<RecordingPoster>();
    std::shared_ptr<FakePasteboard> m_pasteboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs the event loop's pending work (queued starts, ended waits) a bounded number of rounds.
void drainEvents(int rounds = 50);
// Runs the event loop round by round, without sleeping, until `condition` holds (true) or the
// rounds run out (false). For deliveries on an instant clock, where every step is a queued call.
bool runEventsUntil(const std::function<bool()>& condition, int maxRounds = 1'000'000);
