// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// The parts of the live environment that need no X server: waits, the clipboard, the input check.
#include "support/EventLoopWait.h"
#include "typing/x11/ClipboardPasteboard.h"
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
    const auto x11 = std::make_shared<X11Connection>();
    QString shown;
    int notices = 0;
    const TypingEnvironment environment =
        makeX11TypingEnvironment(x11, {}, [&](const QString& reason) {
            shown = reason;
            ++notices;
        });
    EXPECT_FALSE(environment.isTrusted());
    EXPECT_TRUE(X11Access::accessProblem(*x11).contains(QStringLiteral("Wayland")));
    environment.requestAccess();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(shown, X11Access::accessProblem(*x11));

    // Offscreen tests have no display at all.
    qunsetenv("XDG_SESSION_TYPE");
    ASSERT_TRUE(displayHidden);
    EXPECT_FALSE(environment.isTrusted());
    EXPECT_TRUE(X11Access::accessProblem(*x11).contains(QStringLiteral("display")));
}
} // namespace
