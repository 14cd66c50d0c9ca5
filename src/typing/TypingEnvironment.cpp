// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "TypingEnvironment.h"

#include "TypingLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <climits>
#include <cmath>

namespace {

class NullPoster final : public KeystrokePosting
{
public:
    PostFailure post(const Keystroke&) override
    {
        return QCoreApplication::translate("Keyloom", "Keystrokes cannot be sent here.");
    }
};

class NullPasteboard final : public TextPasteboard
{
public:
    void save(std::function<void(SavedClipboard)> done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] {
            done(SavedClipboard{std::nullopt, QCoreApplication::translate(
                                                  "Keyloom", "There is no clipboard here.")});
        });
    }
    PostFailure put(const QString&, std::function<void()>, bool) override
    {
        return QCoreApplication::translate("Keyloom", "There is no clipboard here.");
    }
    bool restore(const ClipboardContents&) override { return false; }
};

// A wait on a Qt timer. `done` runs once, from the event loop; cancellation fires the timer at
// once.
void timerWait(double seconds, const CancellationPtr& cancel, TypingEnvironment::Done done)
{
    // NaN and negative waits end at once; very long ones are capped at the timer's range.
    const double ms = seconds > 0 ? std::min(std::ceil(seconds * 1000.0), double(INT_MAX)) : 0.0;

    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guard(timer);

    auto hook = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, cancel, hook, done = std::move(done)] {
        if (cancel && *hook)
            cancel->removeHook(*hook);
        timer->deleteLater();
        done();
    });
    timer->start(std::chrono::milliseconds(qint64(ms)));
    if (cancel) {
        *hook = cancel->onCancel([guard] {
            if (guard)
                guard->start(0);
        });
    }
}

} // namespace

TypingEnvironment TypingEnvironment::null()
{
    TypingEnvironment environment;
    environment.poster = std::make_shared<NullPoster>();
    environment.pasteboard = std::make_shared<NullPasteboard>();
    environment.isTrusted = [] { return false; };
    environment.requestAccess = [] {};
    environment.settings = [] { return TypingSettings{}; };
    environment.prepare = [](CancellationPtr cancel, Done done) {
        timerWait(0, cancel, std::move(done));
    };
    environment.sleep = [](double seconds, CancellationPtr cancel, Done done) {
        timerWait(seconds, cancel, std::move(done));
    };
    return environment;
}

QString TypingEnvironment::windowChanged()
{
    return QCoreApplication::translate("Keyloom", "Typing stopped: the window changed.");
}
