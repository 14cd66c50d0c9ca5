// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FakeTypingEnvironment.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

void queue(std::function<void()> call)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

} // namespace

FakeTypingEnvironment::FakeTypingEnvironment(VirtualClock::Mode mode)
    : m_clock(std::make_shared<VirtualClock>(mode))
{}

TypingEnvironment FakeTypingEnvironment::environment() const
{
    TypingEnvironment environment;
    environment.poster = m_poster;
    environment.pasteboard = m_pasteboard;
    environment.now = [clock = m_clock] { return clock->now(); };
    environment.isTrusted = [state = m_state] { return state->trusted; };
    environment.requestAccess = [state = m_state] { ++state->requestAccessCount; };
    environment.settings = [state = m_state] {
        ++state->settingsReads;
        return state->settings;
    };
    environment.prepare = [state = m_state](CancellationPtr cancel, TypingEnvironment::Done done) {
        ++state->prepareCount;
        if (!state->holdPrepare || (cancel && cancel->isCancelled())) {
            queue(std::move(done));
            return;
        }
        // One shared end for release and cancellation, whichever comes first.
        auto once = std::make_shared<TypingEnvironment::Done>(std::move(done));
        auto end = [once] {
            if (*once)
                queue(std::exchange(*once, nullptr));
        };
        state->heldPrepares.push_back(end);
        if (cancel)
            cancel->onCancel(end);
    };
    environment.whenKeyboardFree = [state = m_state](CancellationPtr cancel,
                                                     TypingEnvironment::Cleared done) {
        ++state->keyboardWaits;
        if (!state->keyboardHeld || (cancel && cancel->isCancelled()))
            return done(std::nullopt);
        auto once = std::make_shared<TypingEnvironment::Cleared>(std::move(done));
        auto end = [once](PostFailure reason) {
            if (*once)
                queue([done = std::exchange(*once, nullptr), reason] { done(reason); });
        };
        state->keyboardWaiting.push_back(end);
        if (cancel)
            cancel->onCancel([end] { end(std::nullopt); });
    };
    environment.sleep = [clock = m_clock](double seconds, CancellationPtr cancel,
                                          TypingEnvironment::Done done) {
        clock->sleep(seconds, std::move(cancel), std::move(done));
    };
    return environment;
}

void FakeTypingEnvironment::releaseKeyboard()
{
    m_state->keyboardHeld = false;
    for (auto& end : std::exchange(m_state->keyboardWaiting, {}))
        end(std::nullopt);
}

void FakeTypingEnvironment::giveUpKeyboard(const QString& reason)
{
    for (auto& end : std::exchange(m_state->keyboardWaiting, {}))
        end(reason);
}

void FakeTypingEnvironment::releasePrepare()
{
    auto held = std::exchange(m_state->heldPrepares, {});
    for (auto& end : held)
        end();
}

void drainEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

bool runEventsUntil(const std::function<bool()>& condition, int maxRounds)
{
    for (int i = 0; i < maxRounds; ++i) {
        if (condition())
            return true;
        QCoreApplication::processEvents();
    }
    return condition();
}
