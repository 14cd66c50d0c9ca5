// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

// Waits that keep this thread's event loop running, so timers, sockets, D-Bus replies and the
// code under test go on while a test waits. Unlike QTest::qWaitFor, which sleeps 10 ms between
// rounds, the loop blocks only in its own poll: an in-process poster keeps its pace meanwhile.

// Runs the event loop until `condition` holds, for at most `timeoutMs`; whether it holds then.
// The condition is checked every `pollMs` and never while an earlier check of it is running
// (a condition may run an event loop of its own).
template <typename Condition>
bool pumpUntil(Condition&& condition, int timeoutMs = 5000, int pollMs = 2)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    bool met = false;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        met = static_cast<bool>(condition());
        if (met || deadline.hasExpired())
            return loop.quit();
        poll.start(int(std::min<qint64>(pollMs, std::max<qint64>(0, deadline.remainingTime()))));
    });
    poll.start(std::min(pollMs, timeoutMs));
    loop.exec();
    return met;
}

// Runs the event loop for `ms`: a pause in which everything else goes on.
inline void pumpFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
