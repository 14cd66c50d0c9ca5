// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The parts of the live environment that need no X server: waits, the clipboard, the input check.
#include "support/EventLoopWait.h"
#include "typing/x11/ClipboardPasteboard.h"
#include "typing/x11/PacedSleep.h"
#include "typing/x11/PasteChord.h"
#include "typing/x11/X11Access.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// These tests run without an X server even when the shell that started them has one.
const bool displayHidden = [] { return qunsetenv("DISPLAY"); }();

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
        EXPECT_FALSE(pumpUntil([&] { return calls > 0; }, 50)) << "recheck while still blocked";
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

TEST(ModifierReleaseTest, ReturnsFromTheEventLoopWithNothingHeld)
{
    int calls = 0;
    waitForModifierRelease(std::make_shared<X11Connection>(), std::make_shared<Cancellation>(),
                           [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
}

TEST(PasteChordTest, TheChordFollowsTheWindowClassAndTheUsersTable)
{
    using G = TypingEnvironment::PasteGesture;
    const G ctrlV{Keystroke::key(Keystroke::vKey, Keystroke::commandFlag), false};
    const G ctrlShiftV{
        Keystroke::key(Keystroke::vKey, Keystroke::controlFlag | Keystroke::shiftFlag), false};
    const G shiftInsert{Keystroke::key(Keystroke::insertKey, Keystroke::shiftFlag), true};
    const auto user = userPasteChords(QJsonDocument::fromJson(R"({
        "Emacs": "Shift+Insert", "xterm": "ctrl + shift + v", "Bad": "Ctrl+Q", "n": 3})")
                                          .object());
    const struct
    {
        const char* instance;
        const char* className;
        G expected;
    } rows[] = {
        {"xterm", "XTerm", ctrlShiftV}, // the user's entry wins over the built-in one
        {"urxvt", "URxvt", shiftInsert},
        {"gnome-terminal-server", "Gnome-terminal", ctrlShiftV},
        {"tilix", "Tilix", ctrlShiftV},
        {"konsole", "konsole", ctrlShiftV},
        {"emacs", "Emacs", shiftInsert},
        {"bad", "Bad", ctrlV}, // an unknown chord is ignored
        {"chromium", "Chromium", ctrlV},
        {"", "", ctrlV},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.instance);
        const G gesture = pasteGestureFor(row.instance, row.className, user);
        EXPECT_EQ(gesture.keystroke, row.expected.keystroke);
        EXPECT_EQ(gesture.usesPrimary, row.expected.usesPrimary);
    }
    EXPECT_EQ(pasteGestureFor("xterm", "XTerm", {}).usesPrimary, true);
}

TEST(X11AccessTest, WaylandSessionIsNotTrustedAndTheNoticeSaysWhy)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    const X11Connection x11;
    QString shown;
    int notices = 0;
    const X11Access::Notice notice = [&](const QString& reason) {
        shown = reason;
        ++notices;
    };
    EXPECT_FALSE(X11Access::isTrusted(x11));
    EXPECT_TRUE(X11Access::accessProblem(x11).contains(QStringLiteral("Wayland")));
    X11Access::requestAccess(x11, notice);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(shown, X11Access::accessProblem(x11));

    // Offscreen tests have no display at all.
    qunsetenv("XDG_SESSION_TYPE");
    ASSERT_TRUE(displayHidden);
    EXPECT_FALSE(X11Access::isTrusted(x11));
    EXPECT_TRUE(X11Access::accessProblem(x11).contains(QStringLiteral("display")));
}
} // namespace
