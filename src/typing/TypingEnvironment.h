// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "Cancellation.h"
#include "Keystroke.h"
#include "TextPasteboard.h"
#include "library/TypingSettings.h"

#include <functional>
#include <memory>

// Everything through which the typing controller reaches the system.
//
// The two waits are callback-based: they start waiting and call `done` exactly once on the main
// thread when the wait is over. A wait whose delivery is cancelled ends at once (`done` still
// runs, from the event loop). `done` is never called from inside the starting call.
struct TypingEnvironment
{
    using Done = std::function<void()>;
    using Cleared = std::function<void(PostFailure)>;

    // The keystroke that pastes into the focused window, and whether that window pastes from
    // the PRIMARY selection (which then offers the text too).
    struct PasteGesture
    {
        Keystroke keystroke = Keystroke::key(Keystroke::vKey, Keystroke::commandFlag);
        bool usesPrimary = false;
        // A terminal: it turns each line feed into a Return of its own, so a Windows line
        // ending would arrive as two.
        bool terminal = false;
    };

    std::shared_ptr<KeystrokePosting> poster;
    std::shared_ptr<TextPasteboard> pasteboard;
    std::function<bool()> isTrusted;
    std::function<void()> requestAccess;
    std::function<TypingSettings()> settings;
    std::function<void(CancellationPtr, Done)> prepare;
    std::function<void(double seconds, CancellationPtr, Done)> sleep;
    // Optional: now, in seconds, on the clock `sleep` counts on (any origin); the boot-time
    // clock when unset.
    std::function<double()> now;

    // Optional. Before each keystroke: waits while a keystroke must not go out now (the user
    // holds a modifier, one of our own windows or menus holds the keyboard), then calls `done`
    // with nullopt, or with the reason when it gave up (the delivery then fails with it). May
    // call `done` at once when nothing is in the way; ends at once on cancellation.
    std::function<void(CancellationPtr, Cleared)> whenKeyboardFree;
    // Optional. Waits until the given native window is the active one (the picker gave the
    // keyboard back to it), or gives up with a reason after a while.
    std::function<void(quint64 window, CancellationPtr, Cleared)> awaitActiveWindow;
    // Optional: the paste gesture for the window that has the keyboard now (Ctrl+V when unset).
    std::function<PasteGesture()> pasteGesture;
    // Optional: true while the window a paste went to shows a window of its own instead (a
    // terminal asking to confirm a multi-line paste). The paste then waits for the user's answer,
    // up to a limit, before the clipboard is put back.
    std::function<bool()> receiverAsks;
    // Optional. After the last keystroke of a typing delivery: waits until the system has taken
    // every keystroke posted (a poster that hands them on asynchronously), then calls `done` with
    // nullopt, or with the reason the delivery then fails with. Ends at once on cancellation.
    std::function<void(CancellationPtr, Cleared)> whenKeystrokesTaken;

    // The reason a wait gives when the keyboard moved to another window mid-delivery: the
    // delivery then ends as stopped (not failed), with this said to the user.
    static QString windowChanged();

    // Stands in where synthetic input is impossible (no display): never trusted, posts nothing,
    // default settings, waits on Qt timers.
    static TypingEnvironment null();
};
