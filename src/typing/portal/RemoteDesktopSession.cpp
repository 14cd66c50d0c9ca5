// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "RemoteDesktopSession.h"

#include <QCoreApplication>

namespace {
constexpr std::uint32_t keysymShiftL = 0xffe1;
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
}
