// The parts of the live environment that need no X server: waits, the clipboard, the input check.
#include "typing/x11/ClipboardPasteboard.h"
#include "typing/x11/PacedSleep.h"
#include "typing/x11/PasteChord.h"
#include "typing/x11/X11Access.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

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

TEST(ModifierReleaseTest, ReturnsFromTheEventLoopWithNothingHeld)
{
    int calls = 0;
    waitForModifierRelease(std::make_shared<Cancellation>(), [&] { ++calls; });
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
