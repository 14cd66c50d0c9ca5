// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "RemoteDesktopSession.h"

#include "typing/TypingLog.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
constexpr std::uint32_t keysymShiftL = 0xffe1;
constexpr std::chrono::milliseconds flushTimeout{1000};
} // namespace

RemoteDesktopSession::RemoteDesktopSession(QObject* parent) : QObject(parent)
{
    m_warmUpTimer.setSingleShot(true);
    m_warmUpTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_warmUpTimer, &QTimer::timeout, this, [this] {
        if (!isStarted())
            return;
        m_ready = true;
        emit ready();
    });
    m_ackTimer.setSingleShot(true);
    m_ackTimer.setInterval(keyAckTimeout);
    connect(&m_ackTimer, &QTimer::timeout, this, [this] {
        if (m_inFlight)
            keysLost(QStringLiteral("no answer to a key event"));
    });
}

QString RemoteDesktopSession::problem() const
{
    switch (m_state) {
    case State::started:
        return {};
    case State::idle:
        return tr("Keyloom has not yet asked GNOME for permission to type.");
    case State::pending:
        return tr("Keyloom is waiting for permission to type: allow \"Remote Desktop\" "
                  "(keyboard) in the dialog GNOME shows.");
    case State::refused:
        return tr("Permission to type was refused. Keyloom asks again at the next delivery.");
    case State::closed:
        return tr("GNOME ended Keyloom's remote desktop session. Keyloom asks again at the "
                  "next delivery.");
    case State::failed:
        return m_failure.isEmpty() ? tr("Keyloom cannot type: the remote desktop portal failed.")
                                   : m_failure;
    }
    return {};
}

void RemoteDesktopSession::notifyKeysym(std::uint32_t keysym, bool pressed)
{
    if (!isStarted())
        return;
    m_queue.push_back({keysym, pressed});
    sendNext();
}

void RemoteDesktopSession::track(const KeyEvent& event)
{
    if (event.pressed) {
        m_pressed.push_back(event.keysym);
        return;
    }
    const auto it = std::find(m_pressed.begin(), m_pressed.end(), event.keysym);
    if (it != m_pressed.end())
        m_pressed.erase(it);
}

void RemoteDesktopSession::sendNext()
{
    if (m_inFlight || !isStarted())
        return;
    if (m_queue.empty()) {
        emit keysSent();
        return;
    }
    const KeyEvent event = m_queue.front();
    m_queue.pop_front();
    m_inFlight = true;
    track(event);
    m_ackTimer.start();
    const unsigned generation = m_sendGeneration;
    sendKeysym(event, [this, generation](bool ok, const QString& error) {
        if (generation != m_sendGeneration)
            return;
        m_inFlight = false;
        m_ackTimer.stop();
        if (!ok) {
            keysLost(error);
            return;
        }
        sendNext();
    });
}

void RemoteDesktopSession::flushKeysNow()
{
    if (!isStarted()) {
        m_queue.clear();
        return;
    }
    // An event in flight reaches the compositor before anything sent now: calls from one
    // connection are taken in order, and only the portal's threads reorder them.
    ++m_sendGeneration;
    m_inFlight = false;
    m_ackTimer.stop();
    std::deque<KeyEvent> due = std::move(m_queue);
    m_queue.clear();
    for (auto it = m_pressed.rbegin(); it != m_pressed.rend(); ++it) {
        const bool releasedLater =
            std::any_of(due.begin(), due.end(), [key = *it](const KeyEvent& event) {
                return !event.pressed && event.keysym == key;
            });
        if (!releasedLater)
            due.push_back({*it, false});
    }
    for (const KeyEvent& event : due) {
        track(event);
        if (!sendKeysymNow(event, flushTimeout)) {
            qCWarning(lcTyping) << "a key event was not acknowledged while the session ended";
            break;
        }
    }
    m_pressed.clear();
}

void RemoteDesktopSession::setState(State state, const QString& failure)
{
    if (m_state == state && m_failure == failure)
        return;
    const bool starting = state == State::started && m_state != State::started;
    m_state = state;
    m_failure = failure;
    if (state != State::started) {
        m_ready = false;
        m_warmUpTimer.stop();
        // The compositor drops a closed session's virtual keyboard with its keys.
        ++m_sendGeneration;
        m_queue.clear();
        m_pressed.clear();
        m_inFlight = false;
        m_ackTimer.stop();
    }
    if (starting) {
        // A fresh session loses its first key: spend it on Shift and give it time to settle.
        notifyKeysym(keysymShiftL, true);
        notifyKeysym(keysymShiftL, false);
        m_readyAt = std::chrono::steady_clock::now() + warmUp;
        m_ready = false;
        m_warmUpTimer.start(warmUp);
    }
    emit stateChanged(state);
    if (state != State::started)
        emit keysSent();
}
