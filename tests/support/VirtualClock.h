// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/Cancellation.h"

#include <functional>
#include <memory>
#include <vector>

// A clock that tests drive. Every sleep records the duration it asked for.
//   manual:  a wait ends when advance() reaches its deadline (its `done` runs inside advance).
//   instant: a wait ends from the event loop at once; virtual time moves on by its duration.
// A cancelled wait ends from the event loop at once, in either mode, and moves no time.
class VirtualClock
{
public:
    enum class Mode { manual, instant };

    explicit VirtualClock(Mode mode = Mode::manual) : m_mode(mode) {}
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // The shape of TypingEnvironment::sleep.
    void sleep(double seconds, CancellationPtr cancel, std::function<void()> done);

    void setMode(Mode mode) { m_mode = mode; }
    double now() const { return m_now; }
    const std::vector<double>& requests() const { return m_requests; }
    // Waits that have neither ended nor been cancelled.
    int pendingCount() const;

    // Moves time forward, ending due waits in deadline order (also those started while advancing).
    void advance(double seconds);
    // Jumps from deadline to deadline until no wait is pending.
    void advanceUntilIdle();

private:
    struct Wait;

    Mode m_mode;
    double m_now = 0;
    std::vector<double> m_requests;
    std::vector<std::shared_ptr<Wait>> m_pending;
};
