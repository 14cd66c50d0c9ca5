// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "support/EventLoopWait.h"
#include "typing/core/PacedSleep.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
TEST(PacedSleepTest, EndsOnceNeverInsideTheCallAndAtOnceWhenCancelled)
{
    struct Row
    {
        const char* name;
        double seconds;
        bool cancelBefore;
        bool cancelAfter;
    };
    const Row rows[] = {
        {"short wait", 0.001, false, false},
        {"zero", 0.0, false, false},
        {"negative", -1.0, false, false},
        {"cancelled while waiting", 3600.0, false, true},
        {"already cancelled", 3600.0, true, false},
    };
    PacedSleep pacing;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool paced : {false, true}) {
            auto cancellation = std::make_shared<Cancellation>();
            if (row.cancelBefore)
                cancellation->cancel();
            int calls = 0;
            if (paced)
                pacing.sleep(row.seconds, cancellation, [&] { ++calls; });
            else
                PacedSleep::sleepFor(row.seconds, cancellation, [&] { ++calls; });
            EXPECT_EQ(calls, 0) << "done ran inside the starting call";
            if (row.cancelAfter) {
                cancellation->cancel();
                EXPECT_EQ(calls, 0) << "done ran inside cancel()";
            }
            EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
            cancellation->cancel(); // late cancellation must not run done again
            QCoreApplication::processEvents();
            EXPECT_EQ(calls, 1);
        }
    }
}

// The poster holds the pacing while a keystroke waits for the receiver: a wait past its deadline
// ends only once recheck() finds nothing blocking, or at once when its delivery is cancelled.
TEST(PacedSleepTest, HoldsPastTheDeadlineWhileBlockedUntilRecheckOrCancel)
{
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "rechecked");
        PacedSleep pacing;
        bool blocked = true;
        pacing.holdWhile([&] { return blocked; });
        auto cancellation = std::make_shared<Cancellation>();
        int calls = 0;
        pacing.sleep(0.001, cancellation, [&] { ++calls; });
        EXPECT_FALSE(pumpUntil([&] { return calls > 0; }, 100)) << "ended while blocked";
        pacing.recheck();
        EXPECT_FALSE(pumpUntil([&] { return calls > 0; }, 50))
            << "recheck while still blocked";
        if (cancel) {
            cancellation->cancel();
        } else {
            blocked = false;
            pacing.recheck();
        }
        EXPECT_EQ(calls, 0) << "done ran inside the call";
        EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
        pacing.recheck();
        cancellation->cancel();
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
    }
}

// The schedule on a clock the test moves: deadlines stay start + n × interval whatever the delay
// between waits, a late wake-up catches up, and a stall, a new delivery or a hold start afresh.
TEST(PacedSleepTest, KeepsAnAbsoluteScheduleWithinADelivery)
{
    constexpr std::int64_t ms = 1'000'000;
    std::int64_t now = 1'000 * ms;
    PacedSleep pacing([&] { return now; });
    const auto delivery = std::make_shared<Cancellation>();
    const std::int64_t start = now;

    EXPECT_EQ(pacing.nextDeadline(0.01, delivery), start + 10 * ms);
    now = start + 13 * ms; // woke 3 ms late, then spent time typing
    EXPECT_EQ(pacing.nextDeadline(0.01, delivery), start + 20 * ms) << "latency must not add up";
    now = start + 25 * ms; // 5 ms behind: caught up at once
    EXPECT_EQ(pacing.nextDeadline(0.01, delivery), start + 30 * ms);
    now = start + 250 * ms; // a stall of more than 0.1 s: start afresh, no burst
    EXPECT_EQ(pacing.nextDeadline(0.01, delivery), now + 10 * ms);

    const std::int64_t before = now + 10 * ms;
    now = before;
    EXPECT_EQ(pacing.nextDeadline(0.01, std::make_shared<Cancellation>()), now + 10 * ms)
        << "another delivery has its own schedule";
    now += 10 * ms;
    EXPECT_EQ(pacing.nextDeadline(0.0, nullptr), now) << "an unowned wait is relative";
    EXPECT_EQ(pacing.nextDeadline(-1.0, delivery), now);
}
} // namespace
