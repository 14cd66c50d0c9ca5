// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalTypingEnvironment.h"

#include "PortalClipboard.h"
#include "PortalKeystrokePoster.h"
#include "typing/core/LiveEnvironment.h"
#include "typing/core/PacedSleep.h"

#include <QCoreApplication>
#include <QGuiApplication>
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

constexpr double keysPoll = 0.002;
// As on X11: a key held longer than this ends the delivery rather than wait on.
constexpr double keyboardLimit = 5.0;

// Before each keystroke: waits until the session has settled, every key event sent so far has
// been acknowledged (so this keystroke follows them in order) and the hot key's keys are up.
// Ends at once when the session is not started (the poster then says why) or the delivery is
// cancelled; fails after keyboardLimit while the session takes no keys or the hot key stays down.
// `busy` holds while the clipboard has not taken what a paste put there. `done` runs inside
// this call when nothing is in the way and `atOnce` allows it.
void whenSessionFree(std::shared_ptr<RemoteDesktopSession> session,
                     std::function<bool()> keysMayBeHeld, std::function<bool()> busy,
                     CancellationPtr cancellation, bool atOnce, TypingEnvironment::Cleared done)
{
    struct Loop
    {
        std::shared_ptr<RemoteDesktopSession> session;
        std::function<bool()> keysMayBeHeld;
        std::function<bool()> busy;
        CancellationPtr cancellation;
        TypingEnvironment::Cleared done;
        std::int64_t since = PacedSleep::nowNanoseconds();
    };
    auto loop =
        std::make_shared<Loop>(Loop{std::move(session), std::move(keysMayBeHeld), std::move(busy),
                                    std::move(cancellation), std::move(done)});
    const auto free = [loop](bool& held) {
        const RemoteDesktopSession& session = *loop->session;
        held = loop->keysMayBeHeld && loop->keysMayBeHeld();
        return loop->cancellation->isCancelled() || !session.isStarted() ||
               (session.isReady() && session.keysIdle() && !held && !(loop->busy && loop->busy()));
    };
    bool held = false;
    if (atOnce && free(held)) {
        loop->done(std::nullopt);
        return;
    }
    auto step = std::make_shared<std::function<void()>>();
    *step = [loop, free, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        bool held = false;
        if (free(held)) {
            loop->done(std::nullopt);
            return;
        }
        const double waited = double(PacedSleep::nowNanoseconds() - loop->since) / 1e9;
        if (waited >= keyboardLimit) {
            loop->done(
                held ? QCoreApplication::translate("PortalTypingEnvironment",
                                                   "Typing stopped: the hot key was held down.")
                     : QCoreApplication::translate(
                           "PortalTypingEnvironment",
                           "GNOME did not take Keyloom's keystrokes in time."));
            return;
        }
        PacedSleep::sleepFor(keysPoll, loop->cancellation, [self] { (*self)(); });
    };
    // The first check from the event loop too: `done` never runs inside this call.
    PacedSleep::sleepFor(0, loop->cancellation, [step] { (*step)(); });
}

// Calls `done` once the session is ready, or at once when it is not started (the poster then
// says why) or the delivery is cancelled; `done` runs from the event loop.
void whenSessionReady(const std::shared_ptr<RemoteDesktopSession>& session,
                      const CancellationPtr& cancellation, std::function<void()> done)
{
    whenSessionFree(session, {}, {}, cancellation, false,
                    [done = std::move(done)](PostFailure) { done(); });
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
                                              std::function<TypingSettings()> settings,
                                              std::shared_ptr<PortalClipboard> clipboard,
                                              std::function<bool()> keysMayBeHeld)
{
    auto pacing = std::make_shared<PacedSleep>();
    if (!settings)
        settings = [] { return TypingSettings{}; };
    auto paste = [settings] { return settings().mode == TypingMode::paste; };
    auto problem = [session, paste, clipboard] {
        if (!session->isStarted())
            return session->problem();
        return paste() && !(clipboard && clipboard->isAvailable()) ? gnomeClipboardProblem()
                                                                   : QString();
    };

    TypingEnvironment environment;
    environment.poster = std::make_shared<PortalKeystrokePoster>(session, std::move(keymap));
    if (clipboard)
        environment.pasteboard = clipboard;
    else
        environment.pasteboard = std::make_shared<UnavailablePasteboard>();
    environment.isTrusted = [problem] { return problem().isEmpty(); };
    environment.requestAccess = [session, problem, notice] {
        // A refused or closed session is asked for again: the user may have changed their mind.
        // A session that starts now says nothing: with the restore token it starts without a
        // dialog, and GNOME's dialog speaks for itself. Asked again while it is up, say why.
        if (session->state() != RemoteDesktopSession::State::pending &&
            session->state() != RemoteDesktopSession::State::started) {
            session->start();
            if (session->state() == RemoteDesktopSession::State::pending)
                return;
        }
        tellAccessProblem(notice, problem());
    };
    environment.settings = settings;
    // A fresh session settles before the first key, and again if it was restarted meanwhile.
    environment.prepare = [session](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForFocusElsewhere([] { return QGuiApplication::focusWindow() != nullptr; },
                              cancellation,
                              [session, cancellation, done = std::move(done)] {
                                  whenSessionReady(session, cancellation, done);
                              });
    };
    std::function<bool()> busy;
    if (clipboard)
        busy = [clipboard] { return clipboard->isBusy(); };
    environment.whenKeyboardFree = [session, keysMayBeHeld, busy](CancellationPtr cancellation,
                                                                  TypingEnvironment::Cleared done) {
        whenSessionFree(session, keysMayBeHeld, busy, std::move(cancellation), true,
                        std::move(done));
    };
    environment.whenKeystrokesTaken = [session](CancellationPtr cancellation,
                                                TypingEnvironment::Cleared done) {
        whenSessionFree(session, {}, {}, std::move(cancellation), true,
                        [session, done = std::move(done)](PostFailure failure) {
                            // A session that ended meanwhile did not take the last keys.
                            if (!failure && !session->isStarted())
                                failure = session->problem();
                            done(std::move(failure));
                        });
    };
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
