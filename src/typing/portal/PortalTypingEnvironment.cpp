// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalTypingEnvironment.h"

#include "PortalKeystrokePoster.h"
#include "typing/TypingLog.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "typing/x11/PacedSleep.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// Tells every paste why it cannot happen, so no character is lost quietly.
class UnavailablePasteboard : public TextPasteboard
{
public:
    void save(std::function<void(SavedClipboard)> done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] {
            done(SavedClipboard{std::nullopt, gnomeClipboardProblem()});
        });
    }
    PostFailure put(const QString&, std::function<void()>, bool) override
    {
        return gnomeClipboardProblem();
    }
    bool restore(const ClipboardContents&) override { return false; }
};

// Calls `done` once the session is ready, or at once when it is not started (the poster then
// says why) or the delivery is cancelled; `done` runs from the event loop.
void whenSessionReady(const std::shared_ptr<RemoteDesktopSession>& session,
                      const CancellationPtr& cancellation, std::function<void()> done)
{
    if (!session->isStarted() || session->isReady() || cancellation->isCancelled()) {
        QTimer::singleShot(0, std::move(done));
        return;
    }
    struct Wait
    {
        std::function<void()> done;
        QMetaObject::Connection ready;
        QMetaObject::Connection state;
        std::weak_ptr<Cancellation> cancellation;
        int hook = 0;
    };
    auto wait = std::make_shared<Wait>();
    wait->done = std::move(done);
    wait->cancellation = cancellation;
    auto finish = [wait] {
        if (!wait->done)
            return;
        QObject::disconnect(wait->ready);
        QObject::disconnect(wait->state);
        if (const auto cancellation = wait->cancellation.lock(); cancellation && wait->hook)
            cancellation->removeHook(wait->hook);
        auto done = std::move(wait->done);
        wait->done = nullptr;
        QTimer::singleShot(0, std::move(done));
    };
    wait->ready = QObject::connect(session.get(), &RemoteDesktopSession::ready, finish);
    wait->state = QObject::connect(session.get(), &RemoteDesktopSession::stateChanged,
                                   [finish](RemoteDesktopSession::State state) {
                                       if (state != RemoteDesktopSession::State::started)
                                           finish();
                                   });
    wait->hook = cancellation->onCancel([wait, finish] {
        wait->hook = 0;
        finish();
    });
}
} // namespace

QString gnomeClipboardProblem()
{
    return QCoreApplication::translate(
        "PortalTypingEnvironment",
        "GNOME does not let Keyloom set the clipboard while another window has the keyboard, so "
        "Keyloom cannot paste here: it types only what your keyboard layout has.");
}

TypingEnvironment makePortalTypingEnvironment(std::shared_ptr<RemoteDesktopSession> session,
                                              std::function<QByteArray()> keymap,
                                              std::function<void(const QString&)> notice,
                                              std::function<TypingSettings()> settings)
{
    auto pacing = std::make_shared<PacedSleep>();
    if (!settings)
        settings = [] { return TypingSettings{}; };
    auto paste = [settings] { return settings().mode == TypingMode::paste; };
    auto problem = [session, paste] {
        if (!session->isStarted())
            return session->problem();
        return paste() ? gnomeClipboardProblem() : QString();
    };

    TypingEnvironment environment;
    environment.poster = std::make_shared<PortalKeystrokePoster>(session, std::move(keymap));
    environment.pasteboard = std::make_shared<UnavailablePasteboard>();
    environment.isTrusted = [problem] { return problem().isEmpty(); };
    environment.requestAccess = [session, problem, notice] {
        // A refused or closed session is asked for again: the user may have changed their mind.
        if (!session->isStarted())
            session->start();
        const QString reason = problem();
        if (reason.isEmpty())
            return;
        if (notice)
            notice(reason);
        else
            qCWarning(lcTyping).noquote() << reason;
    };
    environment.settings = settings;
    // A fresh session settles before the first key, and again if it was restarted meanwhile.
    environment.prepare = [session](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForFocusElsewhere(cancellation, [session, cancellation, done = std::move(done)] {
            whenSessionReady(session, cancellation, done);
        });
    };
    environment.whenKeyboardFree = [session](CancellationPtr cancellation,
                                             TypingEnvironment::Cleared done) {
        if (session->isReady() || !session->isStarted()) {
            done(std::nullopt);
            return;
        }
        whenSessionReady(session, cancellation, [done = std::move(done)] { done(std::nullopt); });
    };
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
