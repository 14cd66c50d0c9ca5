// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "VirtualClock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

struct VirtualClock::Wait
{
    double deadline = 0;
    std::function<void()> done;
    bool ended = false;
    std::weak_ptr<Cancellation> cancel;
    int hook = 0;

    // Ends the wait from the event loop.
    void endQueued()
    {
        ended = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done)] { done(); },
            Qt::QueuedConnection);
    }

    void endNow()
    {
        ended = true;
        if (auto mark = cancel.lock(); mark && hook)
            mark->removeHook(hook);
        auto finish = std::move(done);
        finish();
    }
};

void VirtualClock::sleep(double seconds, CancellationPtr cancel, std::function<void()> done)
{
    m_requests.push_back(seconds);
    auto wait = std::make_shared<Wait>();
    wait->done = std::move(done);
    wait->cancel = cancel;

    if (cancel && cancel->isCancelled()) {
        wait->endQueued();
        return;
    }
    if (m_mode == Mode::instant) {
        m_now += seconds;
        wait->endQueued();
        return;
    }
    wait->deadline = m_now + seconds;
    if (cancel) {
        wait->hook = cancel->onCancel([wait] {
            if (!wait->ended)
                wait->endQueued();
        });
    }
    m_pending.push_back(std::move(wait));
}

int VirtualClock::pendingCount() const
{
    return int(
        std::count_if(m_pending.begin(), m_pending.end(), [](const auto& w) { return !w->ended; }));
}

void VirtualClock::advance(double seconds)
{
    const double target = m_now + seconds;
    constexpr double slack = 1e-12;
    for (;;) {
        std::erase_if(m_pending, [](const auto& w) { return w->ended; });
        auto next =
            std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
                return a->deadline < b->deadline;
            });
        if (next == m_pending.end() || (*next)->deadline > target + slack)
            break;
        auto wait = *next;
        m_pending.erase(next);
        m_now = std::max(m_now, wait->deadline);
        wait->endNow();
    }
    m_now = std::max(m_now, target);
}

void VirtualClock::advanceUntilIdle()
{
    for (int guard = 0; guard < 1'000'000; ++guard) {
        std::erase_if(m_pending, [](const auto& w) { return w->ended; });
        if (m_pending.empty())
            return;
        auto next =
            std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
                return a->deadline < b->deadline;
            });
        advance((*next)->deadline - m_now);
    }
}
