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
        const QString reason = problem(paste());
        if (reason.isEmpty())
            return;
        if (notice)
            notice(reason);
        else
            qCWarning(lcTyping).noquote() << reason;
    };
    environment.sleep = [pacing = std::move(pacing)](double seconds, CancellationPtr cancellation,
                                                     TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}

void waitForFocusElsewhere(std::function<bool()> ownWindowFocused, CancellationPtr cancellation,
                           TypingEnvironment::Done done)
{
    struct Loop
    {
        std::function<bool()> ownWindowFocused;
        CancellationPtr cancellation;
        TypingEnvironment::Done done;
        int checks = 0;
    };
    auto loop = std::make_shared<Loop>(
        Loop{std::move(ownWindowFocused), std::move(cancellation), std::move(done)});
    auto step = std::make_shared<std::function<void()>>();
    *step = [loop, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if (loop->checks < focusChecks && loop->ownWindowFocused && loop->ownWindowFocused()) {
            ++loop->checks;
            PacedSleep::sleepFor(focusPollInterval, loop->cancellation, [self] { (*self)(); });
            return;
        }
        loop->checks = focusChecks;
        PacedSleep::sleepFor(settleDelay, loop->cancellation, [loop] { loop->done(); });
    };
    (*step)();
}
