// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "DeliveryOutcome.h"
#include "TypingEnvironment.h"
#include "library/Snippet.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class MainLoopTask;

// A running (or finished) delivery: its cancellation mark. Compared by identity.
using DeliveryHandle = std::shared_ptr<Cancellation>;

// Delivers one snippet into the focused window, by typing or pasting. One delivery at a time:
// a new deliver cancels the running one. Main thread only.
class TypingController : public QObject
{
    Q_OBJECT
public:
    explicit TypingController(TypingEnvironment environment, QObject* parent = nullptr);
    // Cancels the current delivery; it winds down on its own without touching this object.
    ~TypingController() override;

    // Starts a delivery (it begins once control returns to the event loop). Returns its handle,
    // or nullptr when synthetic input is not possible (access is requested instead). `mode`
    // overrides the configured typing mode for this delivery only. `targetWindow` (a native
    // window id, 0 for none): the window that must be active again before the first keystroke,
    // as after the picker closed; the delivery fails when it does not come back.
    DeliveryHandle deliver(Snippet snippet, std::optional<TypingMode> mode = std::nullopt,
                           quint64 targetWindow = 0);
    void stop();
    // The application is quitting: stops the running delivery and undoes what it changed
    // (keyboard state, the borrowed clipboard) synchronously, before the display goes away.
    void shutDown();

    bool isTyping() const { return m_isTyping; }
    DeliveryHandle task() const { return m_task; }
    const TypingEnvironment& environment() const { return m_environment; }

    // Pacing constants.
    static constexpr double humanizeMin = 0.5;
    static constexpr double humanizeMax = 1.6;
    static constexpr double afterSpaceFactor = 1.4;
    static constexpr double afterPunctuationFactor = 2.5;
    static constexpr double pasteRestoreDelay = 0.3;   // the least time a receiver gets
    static constexpr double pasteFetchTimeout = 3.0;   // restore then even if nothing was fetched
    static constexpr double pasteAnswerTimeout = 30.0; // ... or this while the receiver asks
    static constexpr double pasteStopGrace = 0.5;      // a stopped paste still lets the fetch land
    static constexpr double pasteFetchPoll = 0.05;
    // How long a delivery waits for the one it replaced to put the clipboard back.
    static constexpr double predecessorLimit = 2.0;
    static constexpr double pasteFetchQuiet = 0.75; // no further request: the paste is done
    // ... or this long after the first request, however often the clipboard is read meanwhile
    // (a clipboard manager polling, where the receiver's reads cannot be told from others')
    static constexpr double pasteReadLimit = 2.0;
    // A prepare that takes longer than this (real time) is told as a wait for the keyboard.
    static constexpr int preparingWaitMs = 50;

signals:
    void isTypingChanged(bool isTyping);
    void taskChanged();
    // Once for each delivery that deliver() started; `reason` is short user text when failed.
    void deliveryEnded(DeliveryHandle handle, DeliveryOutcome outcome, QString reason);
    // True while the current delivery waits for the keyboard (a key held, the tray menu or the
    // picker open), false once it goes on or ends.
    void waitingChanged(bool waiting);

private:
    struct Delivery;
    using DeliveryPtr = std::shared_ptr<Delivery>;
    class Undo;
    struct Fetch;
    struct Borrowed;

    void setIsTyping(bool value);
    void setTask(DeliveryHandle task);

    static MainLoopTask run(TypingEnvironment environment, TypingSettings settings, Snippet snippet,
                            quint64 targetWindow, DeliveryPtr delivery);
    static MainLoopTask typeText(QString text, bool humanize, double charactersPerSecond,
                                 TypingEnvironment environment, DeliveryPtr delivery);
    static MainLoopTask pasteText(QString text, TypingEnvironment environment,
                                  DeliveryPtr delivery);
    // Pastes characters the keyboard cannot type in the middle of typing (a mixed delivery).
    static MainLoopTask pasteRun(QString run, const TypingEnvironment& environment,
                                 std::shared_ptr<Borrowed> borrowed, DeliveryPtr delivery);
    // Sends the paste chord once the keyboard is free, never after a stop or a failure.
    static MainLoopTask sendPasteChord(const TypingEnvironment& environment, Keystroke chord,
                                       std::shared_ptr<Fetch> fetch, DeliveryPtr delivery);
    // Waits until a receiver fetched what a paste put on the clipboard, or gave up.
    static MainLoopTask awaitFetch(const TypingEnvironment& environment,
                                   std::shared_ptr<Fetch> fetch, double atLeast,
                                   DeliveryPtr delivery);
    static MainLoopTask keyboardFree(const TypingEnvironment& environment, DeliveryPtr delivery);
    // Runs one of the environment's checks; its failure fails the delivery.
    static MainLoopTask
    gated(const std::function<void(quint64, CancellationPtr, TypingEnvironment::Cleared)>& check,
          quint64 window, DeliveryPtr delivery);

    TypingEnvironment m_environment;
    bool m_isTyping = false;
    DeliveryHandle m_task;
    std::vector<std::weak_ptr<Delivery>> m_live; // deliveries whose coroutine has not ended
};
