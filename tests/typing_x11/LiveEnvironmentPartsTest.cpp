// The parts of the live environment that need no X server: waits, the clipboard, the input check.
#include "typing/x11/ClipboardPasteboard.h"
#include "typing/x11/PacedSleep.h"
#include "typing/x11/X11Access.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {
// These tests run without an X server even when the shell that started them has one.
const bool displayHidden = [] { return qunsetenv("DISPLAY"); }();

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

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

TEST(ModifierReleaseTest, ReturnsFromTheEventLoopWithNothingHeld)
{
    int calls = 0;
    waitForModifierRelease(std::make_shared<Cancellation>(), [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
}

TEST(ClipboardPasteboardTest, ReadsAndWritesPlainTextOnly)
{
    ClipboardPasteboard pasteboard;
    pasteboard.setString(std::nullopt);
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    pasteboard.setString(QString());
    EXPECT_EQ(pasteboard.string(), std::optional<QString>(QString()));
    pasteboard.setString(QStringLiteral("caf\u00e9 \U0001F642\n\tx"));
    EXPECT_EQ(pasteboard.string(),
              std::optional<QString>(QStringLiteral("caf\u00e9 \U0001F642\n\tx")));
    pasteboard.setString(std::nullopt);
    EXPECT_EQ(pasteboard.string(), std::nullopt);
}

TEST(X11AccessTest, WaylandSessionIsNotTrustedAndTheNoticeSaysWhy)
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    QString shown;
    int notices = 0;
    X11Access::setAccessNoticeHandler([&](const QString& reason) {
        shown = reason;
        ++notices;
    });
    EXPECT_FALSE(X11Access::isTrusted());
    EXPECT_TRUE(X11Access::accessProblem().contains(QStringLiteral("Wayland")));
    X11Access::requestAccess();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(shown, X11Access::accessProblem());

    // Offscreen tests have no display at all.
    qunsetenv("XDG_SESSION_TYPE");
    ASSERT_TRUE(displayHidden);
    EXPECT_FALSE(X11Access::isTrusted());
    EXPECT_TRUE(X11Access::accessProblem().contains(QStringLiteral("display")));
    X11Access::setAccessNoticeHandler(nullptr);
}
} // namespace
