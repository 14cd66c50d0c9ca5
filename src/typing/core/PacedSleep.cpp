// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PacedSleep.h"

#include "typing/TypingLog.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr std::int64_t nanosPerSecond = 1'000'000'000;

std::int64_t toNanoseconds(double seconds)
{
    if (!(seconds > 0)) // also NaN
        return 0;
    return static_cast<std::int64_t>(std::min(seconds, 1e9) * 1e9);
}

// One pending wait; finishes once, whichever of timer and cancellation comes first.
struct Wait
{
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    CancellationPtr cancellation;
    int hook = 0;
    PacedSleep::Done done;
    bool finished = false;

    void release()
    {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};
} // namespace

std::int64_t PacedSleep::nowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::int64_t(now.tv_sec) * nanosPerSecond + now.tv_nsec;
}

PacedSleep::PacedSleep(Clock now) : m_now(std::move(now)) {}

void PacedSleep::sleepFor(double seconds, CancellationPtr cancellation, Done done)
{
    waitUntil(nowNanoseconds() + toNanoseconds(seconds), std::move(cancellation), std::move(done));
}

void PacedSleep::sleep(double seconds, CancellationPtr cancellation, Done done)
{
    const std::int64_t deadline = nextDeadline(seconds, cancellation);
    if (!m_blocked) {
        waitUntil(deadline, std::move(cancellation), std::move(done));
        return;
    }
    // The pacing object lives as long as the environment that owns every delivery.
    waitUntil(deadline, cancellation, [this, cancellation, done = std::move(done)] {
        if (!m_blocked() || (cancellation && cancellation->isCancelled())) {
            done();
            return;
        }
        auto parked = std::make_shared<Parked>(Parked{done, cancellation});
        m_parked = parked;
        if (cancellation)
            parked->hook = cancellation->onCancel([this, parked] {
                if (m_parked != parked)
                    return;
                m_parked.reset();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [parked] { parked->done(); },
                    Qt::QueuedConnection);
            });
    });
}

void PacedSleep::holdWhile(std::function<bool()> blocked)
{
    m_blocked = std::move(blocked);
}

void PacedSleep::recheck()
{
    if (!m_parked || (m_blocked && m_blocked()))
        return;
    const std::shared_ptr<Parked> parked = std::move(m_parked);
    m_parked.reset();
    if (parked->cancellation)
        parked->cancellation->removeHook(parked->hook);
    // Never inside the caller: it may be in the middle of posting.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [parked] { parked->done(); }, Qt::QueuedConnection);
}

std::int64_t PacedSleep::nextDeadline(double seconds, const CancellationPtr& cancellation)
{
    const std::int64_t now = m_now();
    const std::int64_t interval = toNanoseconds(seconds);
    std::int64_t deadline = now + interval;
    // Continue the schedule of this delivery, catching up on a late wake-up; after a stall of
    // more than a tenth of a second start afresh rather than send a long burst.
    constexpr std::int64_t catchUpLimit = nanosPerSecond / 10;
    const bool sameDelivery = cancellation && m_lastOwner.lock() == cancellation;
    if (sameDelivery && now >= m_lastDeadline &&
        now - m_lastDeadline <= std::max(interval, catchUpLimit))
        deadline = m_lastDeadline + interval;
    deadline = std::max(deadline, m_notBefore);
    m_notBefore = 0;
    m_lastDeadline = deadline;
    m_lastOwner = cancellation;
    return deadline;
}

void PacedSleep::holdUntil(std::chrono::steady_clock::time_point when)
{
    const auto ahead = std::chrono::duration_cast<std::chrono::nanoseconds>(
        when - std::chrono::steady_clock::now());
    m_notBefore = std::max(m_notBefore, m_now() + std::max<std::int64_t>(ahead.count(), 0));
}

void PacedSleep::waitUntil(std::int64_t deadline, CancellationPtr cancellation, Done done)
{
    auto wait = std::make_shared<Wait>();
    wait->done = std::move(done);
    wait->cancellation = cancellation;

    // Runs `done` later from the event loop: never inside the starting call.
    auto finishQueued = [wait] {
        if (wait->finished)
            return;
        wait->finished = true;
        wait->release();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [wait] { wait->done(); }, Qt::QueuedConnection);
    };

    wait->fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (wait->fd >= 0) {
        itimerspec expiry{};
        expiry.it_value.tv_sec = deadline / nanosPerSecond;
        expiry.it_value.tv_nsec = deadline % nanosPerSecond;
        if (expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0)
            expiry.it_value.tv_nsec = 1; // zero would disarm the timer
        if (timerfd_settime(wait->fd, TFD_TIMER_ABSTIME, &expiry, nullptr) != 0) {
            ::close(wait->fd);
            wait->fd = -1;
        }
    }
    if (wait->fd < 0) {
        // No timerfd: a precise Qt timer on the monotonic clock serves.
        qCWarning(lcTyping) << "timerfd unavailable, falling back to a Qt timer";
        const std::int64_t remaining = std::max<std::int64_t>(deadline - nowNanoseconds(), 0);
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        wait->notifier = nullptr;
        QObject::connect(timer, &QTimer::timeout, timer, [wait, timer] {
            timer->deleteLater();
            if (wait->finished)
                return;
            wait->finished = true;
            if (wait->cancellation)
                wait->cancellation->removeHook(wait->hook);
            wait->done();
        });
        if (cancellation)
            wait->hook = cancellation->onCancel([wait, timer, finishQueued] {
                timer->stop();
                timer->deleteLater();
                finishQueued();
            });
        if (!wait->finished)
            timer->start(int((remaining + 999'999) / 1'000'000));
        return;
    }

    wait->notifier = new QSocketNotifier(wait->fd, QSocketNotifier::Read);
    QObject::connect(wait->notifier, &QSocketNotifier::activated, wait->notifier, [wait] {
        if (wait->finished)
            return;
        std::uint64_t expirations = 0;
        if (::read(wait->fd, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
            return; // spurious wake-up
        wait->finished = true;
        wait->release();
        if (wait->cancellation)
            wait->cancellation->removeHook(wait->hook);
        wait->done();
    });
    if (cancellation)
        wait->hook = cancellation->onCancel(finishQueued);
}
