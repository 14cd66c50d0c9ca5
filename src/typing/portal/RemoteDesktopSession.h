// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>

// A remote-desktop session with the compositor through which synthetic keys reach the focused
// window as keysyms: the RemoteDesktop portal in a user's session, or (tests, and a compositor
// without the portal) mutter's own RemoteDesktop D-Bus API that the portal runs on.
//
// The compositor types a keysym only when the current layout has it, and a fresh session drops
// its first key: once started, the session taps Shift and is ready (emits ready()) after warmUp.
// Deliveries wait for ready() before their first key; nothing is queued inside the session.
// Asynchronous throughout; never blocks. Main thread only.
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

    explicit RemoteDesktopSession(QObject* parent = nullptr);

    // Starts the session when it is not started or pending (again after a refusal or a close).
    virtual void start() = 0;
    // Ends the session (quitting).
    virtual void stop() = 0;
    // Sends a key press or release of `keysym`; the compositor picks its key on the layout.
    virtual void notifyKeysym(std::uint32_t keysym, bool pressed) = 0;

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

protected:
    // Moves to `state`; a start taps Shift and sets readyAt.
    void setState(State state, const QString& failure = {});

private:
    State m_state = State::idle;
    QString m_failure;
    std::chrono::steady_clock::time_point m_readyAt{};
    bool m_ready = false;
    QTimer m_warmUpTimer;
};
