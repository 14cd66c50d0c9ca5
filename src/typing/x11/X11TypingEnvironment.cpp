// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11TypingEnvironment.h"

#include "ClipboardPasteboard.h"
#include "ModifierWatch.h"
#include "PasteChord.h"
#include "X11Access.h"
#include "X11Connection.h"
#include "X11KeystrokePoster.h"
#include "typing/TypingLog.h"
#include "typing/core/LiveEnvironment.h"
#include "typing/core/PacedSleep.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
constexpr int releaseChecks = 75;
constexpr double releasePollInterval = 0.02;
constexpr double heldPollInterval = 0.01;
// While typing waits for the keyboard: how often it checks again on its own, with and without
// the modifier events to wake it.
constexpr int slowRecheckMs = 250;
constexpr int pollMs = 10;
// How long a delivery waits at its start for the keyboard to reach a window.
constexpr double handBackLimit = 0.5;

void releaseServer(const X11Connection& connection)
{
    if (Display* display = connection.display()) {
        XUngrabServer(display);
        XFlush(display);
    }
}

// The name of the key's symbol on the first level ("1", "Return"), or its keycode.
QString keyName(const X11Connection& connection, unsigned keycode)
{
    Display* display = connection.display();
    const KeySym keysym = display ? XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0) : NoSymbol;
    const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr;
    return name ? QString::fromLatin1(name) : QString::number(keycode);
}

// True while another client holds the keyboard grabbed (a launcher or window manager still
// handling the key that started us): keystrokes would go to it. Asked by trying a grab of our
// own, let go at once. On Qt's connection that grab would replace one of Qt's own (an open menu's)
// and the ungrab end it, so it is not tried while one of our own windows has the keyboard: no
// other client can hold a grab then, and waiting for our window has its own limit.
bool keyboardGrabbedElsewhere(const X11Connection& connection,
                              const std::function<bool()>& ownWindowHasKeyboard)
{
    Display* display = connection.display();
    if (!display || (ownWindowHasKeyboard && ownWindowHasKeyboard()))
        return false;
    const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
        return false;
    }
    return result == AlreadyGrabbed || result == GrabFrozen;
}

QString heldNames(unsigned held)
{
    QStringList names;
    if (held & ControlMask)
        names << QStringLiteral("Ctrl");
    if (held & Mod1Mask)
        names << QStringLiteral("Alt");
    if (held & Mod4Mask)
        names << QStringLiteral("Super");
    if (held & ShiftMask)
        names << QStringLiteral("Shift");
    return names.join(QLatin1Char('+'));
}
} // namespace

unsigned heldKeycode(const X11Connection& connection)
{
    Display* display = connection.display();
    if (!display)
        return 0;
    char keys[32]{};
    XQueryKeymap(display, keys);
    for (unsigned keycode = 8; keycode < 256; ++keycode) {
        if (keys[keycode / 8] & (1 << (keycode % 8)))
            return keycode;
    }
    return 0;
}

unsigned heldModifiers(const X11Connection& connection)
{
    Display* display = connection.display();
    if (!display || !connection.hasXkb())
        return 0;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return 0;
    return state.base_mods & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
}

ServerHold::ServerHold(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection))
{}

void ServerHold::forKeystroke()
{
    Display* display = m_connection->display();
    if (!display || m_held || !QCoreApplication::instance())
        return;
    m_held = true;
    XGrabServer(display);
    QTimer::singleShot(0, QCoreApplication::instance(), [self = shared_from_this()] {
        self->m_held = false;
        if (Display* display = self->m_connection->display()) {
            XUngrabServer(display);
            XFlush(display);
        }
    });
}

void waitForModifierRelease(std::shared_ptr<X11Connection> connection, CancellationPtr cancellation,
                            TypingEnvironment::Done done,
                            std::function<bool()> ownWindowHasKeyboard)
{
    waitWhile(
        [connection, ownWindowHasKeyboard] {
            return heldModifiers(*connection) != 0 || heldKeycode(*connection) != 0 ||
                   keyboardGrabbedElsewhere(*connection, ownWindowHasKeyboard);
        },
        releaseChecks, releasePollInterval, 0, std::move(cancellation), std::move(done));
}

void waitForKeyboardFree(std::shared_ptr<X11Connection> connection,
                         std::shared_ptr<ServerHold> hold, std::shared_ptr<ModifierWatch> watch,
                         std::function<bool()> ownWindowHasKeyboard, CancellationPtr cancellation,
                         TypingEnvironment::Cleared done, std::shared_ptr<DeliveryPin> pin)
{
    // One wait: it ends once, by the keyboard coming free, cancellation or the limit. While
    // paused it checks again at each change of the modifiers or of the window with the keyboard
    // and on a slow timer besides (for changes no event tells of).
    struct Wait : std::enable_shared_from_this<Wait>
    {
        std::shared_ptr<X11Connection> connection;
        std::shared_ptr<ServerHold> hold;
        std::shared_ptr<ModifierWatch> watch;
        std::function<bool()> ownWindow;
        CancellationPtr cancellation;
        TypingEnvironment::Cleared done;
        std::shared_ptr<DeliveryPin> pin;
        std::int64_t heldSince = -1;
        std::int64_t ownSince = -1;
        std::int64_t handBackSince = -1;
        bool paused = false;
        bool ended = false;
        int interval = pollMs; // of the timer, as the last check found the keyboard
        int listenToken = 0;
        int cancelHook = 0;
        QMetaObject::Connection focusChange;
        QTimer* timer = nullptr;

        void finish(PostFailure reason)
        {
            if (ended)
                return;
            ended = true;
            const std::shared_ptr<Wait> self = std::move(keepAlive); // until we return
            if (watch && listenToken)
                watch->unlisten(listenToken);
            if (cancellation && cancelHook)
                cancellation->removeHook(cancelHook);
            QObject::disconnect(focusChange);
            if (timer) {
                timer->stop();
                timer->deleteLater();
                timer = nullptr;
            }
            if (paused && !reason)
                qCDebug(lcTyping) << "keyboard free again; typing resumes";
            done(std::move(reason));
        }

        // Checks the keyboard now; true when the wait is over.
        bool check()
        {
            if (cancellation && cancellation->isCancelled()) {
                finish(std::nullopt);
                return true;
            }
            // The server's state now, not what events told us earlier: a key the server has
            // taken a moment ago, whose event is still on its way, must hold the next keystroke
            // back. The server stays held until that keystroke is out.
            if (hold)
                hold->forKeystroke();
            const unsigned held = heldModifiers(*connection);
            // Any other key down: a hot key of ours (or another program's) whose modifiers went
            // up first still has the keyboard grabbed, and a keystroke now would go to the
            // grabbing program, not to the window.
            const unsigned key = held ? 0 : heldKeycode(*connection);
            const bool ours = ownWindow && ownWindow();
            if (!held && !key && !ours && awaitingHandBack()) {
                releaseServer(*connection);
                paused = true;
                interval = pollMs;
                if (timer && timer->interval() != interval)
                    timer->setInterval(interval);
                return false;
            }
            if (!held && !key && !ours) {
                PostFailure moved = windowMoved();
                if (moved)
                    releaseServer(*connection);
                finish(std::move(moved));
                return true;
            }
            releaseServer(*connection); // the later ungrab then finds nothing to release
            const std::int64_t now = PacedSleep::nowNanoseconds();
            if (!paused) {
                const char* why = held ? "modifier held" : key ? "key held" : "own window";
                qCDebug(lcTyping) << "typing paused:" << why
                                  << (watch && watch->following() ? "(woken by key events)" : "");
            }
            paused = true;
            // No event tells of other keys going up: look again soon.
            interval = key || !watch || !watch->following() ? pollMs : slowRecheckMs;
            if (timer && timer->interval() != interval)
                timer->setInterval(interval);
            if (!held && !key) {
                heldSince = -1;
                if (ownSince < 0)
                    ownSince = now;
                if (now - ownSince >= std::int64_t(ownWindowLimit * 1e9)) {
                    finish(QCoreApplication::translate(
                        "Keyloom", "Typing stopped: a Keyloom menu kept the keyboard."));
                    return true;
                }
                return false;
            }
            ownSince = -1;
            if (heldSince < 0)
                heldSince = now;
            if (now - heldSince >= std::int64_t(modifierLimit * 1e9)) {
                finish(QCoreApplication::translate("Keyloom", "Typing stopped: %1 was held down.")
                           .arg(held ? heldNames(held) : keyName(*connection, key)));
                return true;
            }
            return false;
        }

        // Right after the picker or the tray menu closed, the keyboard is on no window (or the
        // active window is still the closed one) until the window manager hands it back: the
        // delivery is pinned only once the keyboard and the active window agree, or after a
        // moment (a desktop where the keyboard follows the pointer, or without an active window).
        bool awaitingHandBack()
        {
            if (!pin || !cancellation || pin->delivery.lock() == cancellation)
                return false;
            const quint64 focus = inputFocus(*connection);
            const quint64 active = activeWindowId(*connection);
            const quint64 root =
                connection->display() ? DefaultRootWindow(connection->display()) : 0;
            if (focus > PointerRoot && focus != root && active &&
                sameClient(*connection, focus, active)) {
                handBackSince = -1;
                return false;
            }
            const std::int64_t now = PacedSleep::nowNanoseconds();
            if (handBackSince < 0) {
                handBackSince = now;
                qCDebug(lcTyping) << "waiting for the keyboard to be handed back to a window";
            }
            return now - handBackSince < std::int64_t(handBackLimit * 1e9);
        }

        // The first clear check of a delivery notes its window; later ones compare. Read on
        // the connection that holds the server, so nothing can move in between.
        PostFailure windowMoved()
        {
            if (!pin || !cancellation)
                return std::nullopt;
            const quint64 focus = inputFocus(*connection);
            const quint64 active = activeWindowId(*connection);
            if (pin->delivery.lock() != cancellation) {
                *pin = DeliveryPin{cancellation, focus, active};
                return std::nullopt;
            }
            if (focus == pin->focus && active == pin->active)
                return std::nullopt;
            qCInfo(lcTyping) << "the keyboard moved to another window; the delivery stops";
            return TypingEnvironment::windowChanged();
        }

        // Waits for the next change; each one checks again.
        void arm()
        {
            const std::weak_ptr<Wait> weak = weak_from_this();
            // From the event loop, never inside the event handling that told of the change:
            // the delivery goes on from here.
            const auto recheck = [weak] {
                QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
                    if (const auto self = weak.lock(); self && !self->ended)
                        self->check();
                });
            };
            if (watch && watch->following())
                listenToken = watch->listen(recheck);
            if (cancellation)
                cancelHook = cancellation->onCancel([weak] {
                    // From inside cancel(): end on the next turn of the event loop.
                    QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
                        if (const auto self = weak.lock())
                            self->finish(std::nullopt);
                    });
                });
            if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                focusChange = QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                                               [recheck](QWindow*) { recheck(); });
            timer = new QTimer;
            timer->setTimerType(Qt::PreciseTimer);
            // Modifier events wake the wait at once; the timer serves the limit and what no
            // event tells.
            timer->setInterval(interval);
            QObject::connect(timer, &QTimer::timeout, timer, [weak] {
                const auto self = weak.lock();
                if (self && !self->ended)
                    self->check();
            });
            timer->start();
            // The wait keeps itself alive until it ends.
            keepAlive = shared_from_this();
        }
        std::shared_ptr<Wait> keepAlive;
    };
    auto wait = std::make_shared<Wait>();
    wait->connection = std::move(connection);
    wait->hold = std::move(hold);
    wait->watch = std::move(watch);
    wait->ownWindow = std::move(ownWindowHasKeyboard);
    wait->cancellation = std::move(cancellation);
    wait->done = std::move(done);
    wait->pin = std::move(pin);
    if (wait->check())
        return;
    wait->arm();
}

void waitForActiveWindow(std::shared_ptr<X11Connection> connection, quint64 window,
                         CancellationPtr cancellation, TypingEnvironment::Cleared done)
{
    const std::int64_t deadline =
        PacedSleep::nowNanoseconds() + std::int64_t(activeWindowLimit * 1e9);
    auto step = std::make_shared<std::function<void()>>();
    *step = [=, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if ((cancellation && cancellation->isCancelled()) || activeWindowId(*connection) == window)
            return done(std::nullopt);
        if (PacedSleep::nowNanoseconds() >= deadline) {
            return done(QCoreApplication::translate(
                "Keyloom", "The window to type into did not get the keyboard back; nothing was "
                           "typed."));
        }
        PacedSleep::sleepFor(heldPollInterval, cancellation, [self] { (*self)(); });
    };
    (*step)();
}

TypingEnvironment makeX11TypingEnvironment(std::shared_ptr<X11Connection> connection,
                                           std::function<TypingSettings()> settings,
                                           X11Access::Notice notice,
                                           std::function<bool()> ownWindowHasKeyboard,
                                           std::function<QJsonValue()> pasteChords)
{
    auto pacing = std::make_shared<PacedSleep>();
    TypingEnvironment environment = liveTypingEnvironment(
        pacing, std::move(settings),
        [connection](bool) { return X11Access::accessProblem(*connection); }, std::move(notice));
    environment.poster = std::make_shared<X11KeystrokePoster>(connection, pacing);
    environment.pasteboard = std::make_shared<ClipboardPasteboard>(connection);
    environment.prepare = [connection, ownWindowHasKeyboard](CancellationPtr cancellation,
                                                             TypingEnvironment::Done done) {
        waitForModifierRelease(connection, std::move(cancellation), std::move(done),
                               ownWindowHasKeyboard);
    };
    auto hold = std::make_shared<ServerHold>(connection);
    auto watch = std::make_shared<ModifierWatch>(*connection);
    auto pin = std::make_shared<DeliveryPin>();
    environment.whenKeyboardFree = [connection, hold, watch, ownWindowHasKeyboard,
                                    pin](CancellationPtr cancellation,
                                         TypingEnvironment::Cleared done) {
        waitForKeyboardFree(connection, hold, watch, ownWindowHasKeyboard, std::move(cancellation),
                            std::move(done), pin);
    };
    environment.awaitActiveWindow = [connection](quint64 window, CancellationPtr cancellation,
                                                 TypingEnvironment::Cleared done) {
        waitForActiveWindow(connection, window, std::move(cancellation), std::move(done));
    };
    // A terminal that asks before a multi-line paste shows its question in a window of its own.
    environment.receiverAsks = [connection, pin] {
        const quint64 focus = inputFocus(*connection);
        return pin->focus && focus != pin->focus && sameClient(*connection, focus, pin->focus);
    };
    environment.pasteGesture = [connection, pasteChords] {
        const auto [instance, className] = focusedWindowClass(*connection);
        return pasteGestureFor(instance, className,
                               userPasteChords(pasteChords ? pasteChords() : QJsonValue()));
    };
    return environment;
}
