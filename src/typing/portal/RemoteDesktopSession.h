// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// A remote-desktop session with the compositor through which synthetic keys reach the focused
// window as keysyms: the RemoteDesktop portal in a user's session, or (tests) mutter's own
// RemoteDesktop D-Bus API that the portal runs on.
//
// Key events reach the compositor in the order they were given: each goes out only once the
// previous one was acknowledged (the portal forwards calls it handles on several threads, so
// calls sent back to back overtake each other). keysIdle() tells when everything given has been
// acknowledged. Every key pressed through the session is released through it, also when a
// delivery stops or fails; stop() sends what is still due before it ends the session.
//
// The compositor types a keysym only when the current layout has it, and a fresh session drops
// its first key: once started, the session taps Shift and is ready (emits ready()) after warmUp.
// Deliveries wait for ready() before their first key. Asynchronous; only stop() waits (briefly)
// for the compositor. Main thread only.
class RemoteDesktopSession : public QObject
{
    Q_OBJECT
public:
    enum class State {
        idle,    // not started yet, or closed by us
        pending, // waiting for the compositor or for the user's consent
        started, // keys can be sent
        refused, // the user said no
        closed,  // the compositor ended the session
        failed,  // no portal, or it failed; problem() says why
    };
    Q_ENUM(State)

    // Measured under load (a busy loop per core): a fresh mutter session took keys sent 0-250 ms
    // after its start; nothing observable says when its virtual keyboard is in place.
    static constexpr std::chrono::milliseconds warmUp{500};
    // A key event the compositor has not acknowledged by then is taken as lost: the session
    // fails (and is asked for again at the next delivery).
    static constexpr std::chrono::milliseconds keyAckTimeout{10000};

    explicit RemoteDesktopSession(QObject* parent = nullptr);

    // Starts the session when it is not started or pending (again after a refusal or a close).
    virtual void start() = 0;
    // Ends the session (quitting): releases what is still pressed first.
    virtual void stop() = 0;

    // Queues a key press or release of `keysym`; the compositor picks its key on the layout.
    void notifyKeysym(std::uint32_t keysym, bool pressed);
    // Every key event queued so far has been acknowledged.
    bool keysIdle() const { return m_queue.empty() && !m_inFlight; }
    // Keysyms pressed through this session and not yet released, oldest first.
    const std::vector<std::uint32_t>& pressedKeys() const { return m_pressed; }

    State state() const { return m_state; }
    bool isStarted() const { return m_state == State::started; }
    // Started and settled: keys sent now arrive.
    bool isReady() const { return isStarted() && m_ready; }
    // Why keys cannot be sent now, in words for the user; empty while started.
    QString problem() const;
    // When the first key may go out after the start.
    std::chrono::steady_clock::time_point readyAt() const { return m_readyAt; }

signals:
    void stateChanged(RemoteDesktopSession::State state);
    // The started session has settled (isReady() turned true).
    void ready();
    // keysIdle() turned true.
    void keysSent();

protected:
    struct KeyEvent
    {
        std::uint32_t keysym;
        bool pressed;
    };
    using Acknowledged = std::function<void(bool ok, const QString& error)>;

    // Sends one key event; `done` runs once, from the event loop, when the compositor answered.
    virtual void sendKeysym(KeyEvent event, Acknowledged done) = 0;
    // Sends one key event and waits (at most `timeout`) for the answer; for stop().
    virtual bool sendKeysymNow(KeyEvent event, std::chrono::milliseconds timeout) = 0;
    // The compositor refused a key event or did not answer: end the session as failed, so the
    // delivery stops and the next one asks again.
    virtual void keysLost(const QString& error) = 0;

    // Moves to `state`; a start taps Shift and sets readyAt. Leaving `started` drops what was
    // queued (the compositor releases a closed session's keys itself).
    void setState(State state, const QString& failure = {});
    // For stop(): sends what is queued and releases every key still pressed, waiting for each.
    void flushKeysNow();

private:
    void sendNext();
    void track(const KeyEvent& event);

    State m_state = State::idle;
    QString m_failure;
    std::chrono::steady_clock::time_point m_readyAt{};
    bool m_ready = false;
    QTimer m_warmUpTimer;

    std::deque<KeyEvent> m_queue;
    bool m_inFlight = false;
    unsigned m_sendGeneration = 0; // answers to sends of an earlier session are ignored
    QTimer m_ackTimer;
    std::vector<std::uint32_t> m_pressed;
};
