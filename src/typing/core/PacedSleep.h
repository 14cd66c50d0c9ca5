// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/Cancellation.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// Waits on CLOCK_BOOTTIME (monotonic, counts across suspend) with a timerfd armed at an absolute
// deadline and watched from the event loop. `done` runs exactly once on the main thread, never
// inside the starting call; a cancelled wait ends at once.
class PacedSleep
{
public:
    using Done = std::function<void()>;
    // Nanoseconds on CLOCK_BOOTTIME; tests substitute their own.
    using Clock = std::function<std::int64_t()>;

    explicit PacedSleep(Clock now = &PacedSleep::nowNanoseconds);

    // One wait of `seconds` from now.
    static void sleepFor(double seconds, CancellationPtr cancellation, Done done);

    // A wait that continues the schedule of the same delivery: when it follows the previous wait
    // of `cancellation` closely, its deadline is the previous deadline plus `seconds`, so the
    // time spent between two waits does not add up over a delivery.
    void sleep(double seconds, CancellationPtr cancellation, Done done);
    // The deadline sleep() waits for, in CLOCK_BOOTTIME nanoseconds; it becomes the schedule's
    // latest deadline.
    std::int64_t nextDeadline(double seconds, const CancellationPtr& cancellation);

    // The next wait lasts at least until `when` (the poster needs a key to go quiet first).
    void holdUntil(std::chrono::steady_clock::time_point when);

    // While `blocked()` holds, a wait that reaches its deadline goes on waiting; recheck() ends
    // it once `blocked()` no longer holds (the poster waits for the receiver to catch up). A
    // cancelled wait still ends at once.
    void holdWhile(std::function<bool()> blocked);
    void recheck();

    static std::int64_t nowNanoseconds();

private:
    Clock m_now;
    static void waitUntil(std::int64_t deadline, CancellationPtr cancellation, Done done);

    std::int64_t m_lastDeadline = 0;
    std::weak_ptr<Cancellation> m_lastOwner;
    std::int64_t m_notBefore = 0;
    std::function<bool()> m_blocked;
    struct Parked
    {
        Done done;
        CancellationPtr cancellation;
        int hook = 0;
    };
    std::shared_ptr<Parked> m_parked;
};
