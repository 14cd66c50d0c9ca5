// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LiveEnvironment.h"

#include "PacedSleep.h"
#include "typing/TypingLog.h"

namespace {
constexpr int focusChecks = 75;
constexpr double focusPollInterval = 0.02;
constexpr double settleDelay = 0.15;
} // namespace

void tellAccessProblem(const std::function<void(const QString&)>& notice, const QString& reason)
{
    if (reason.isEmpty())
        return;
    if (notice)
        notice(reason);
    else
        qCWarning(lcTyping).noquote() << reason;
}

TypingEnvironment liveTypingEnvironment(std::shared_ptr<PacedSleep> pacing,
                                        std::function<TypingSettings()> settings,
                                        AccessProblem problem,
                                        std::function<void(const QString&)> notice)
{
    if (!settings)
        settings = [] { return TypingSettings{}; };
    auto paste = [settings] { return settings().mode == TypingMode::paste; };

    TypingEnvironment environment;
    environment.settings = settings;
    environment.isTrusted = [problem, paste] { return problem(paste()).isEmpty(); };
    environment.requestAccess = [problem, paste, notice = std::move(notice)] {
        tellAccessProblem(notice, problem(paste()));
    };
    environment.sleep = [pacing = std::move(pacing)](double seconds, CancellationPtr cancellation,
                                                     TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}

void waitWhile(std::function<bool()> busy, int checks, double interval, double settle,
               CancellationPtr cancellation, TypingEnvironment::Done done)
{
    struct Loop
    {
        std::function<bool()> busy;
        int checks = 0;
        double interval = 0;
        double settle = 0;
        CancellationPtr cancellation;
        TypingEnvironment::Done done;
    };
    auto loop = std::make_shared<Loop>(
        Loop{std::move(busy), checks, interval, settle, std::move(cancellation), std::move(done)});
    // Each step is a wait, so `done` never runs inside this call.
    auto step = std::make_shared<std::function<void()>>();
    *step = [loop, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if (loop->checks > 0 && loop->busy && loop->busy()) {
            --loop->checks;
            PacedSleep::sleepFor(loop->interval, loop->cancellation, [self] { (*self)(); });
            return;
        }
        loop->checks = 0;
        PacedSleep::sleepFor(loop->settle, loop->cancellation, [loop] { loop->done(); });
    };
    (*step)();
}

void waitForFocusElsewhere(std::function<bool()> ownWindowFocused, CancellationPtr cancellation,
                           TypingEnvironment::Done done)
{
    waitWhile(std::move(ownWindowFocused), focusChecks, focusPollInterval, settleDelay,
              std::move(cancellation), std::move(done));
}
