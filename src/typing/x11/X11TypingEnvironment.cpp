#include "X11TypingEnvironment.h"

#include "ClipboardPasteboard.h"
#include "PasteChord.h"
#include "PacedSleep.h"
#include "X11Access.h"
#include "X11Connection.h"
#include "X11KeystrokePoster.h"
#include "typing/TypingLog.h"

#include <QCoreApplication>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
constexpr int releaseChecks = 75;
constexpr double releasePollInterval = 0.02;
constexpr double settleDelay = 0.15;
constexpr double heldPollInterval = 0.01;

// Keeps other clients (a key press another program fakes, a window manager) off the server
// from just before the modifier check until the keystroke that follows it has been sent: no
// press can slip in between. Released on the next turn of the event loop, after the keystroke.
void holdServerForKeystroke(const std::shared_ptr<X11Connection>& connection)
{
    static bool held = false;
    Display* display = connection->display();
    if (!display || held || !QCoreApplication::instance())
        return;
    held = true;
    XGrabServer(display);
    QTimer::singleShot(0, QCoreApplication::instance(), [connection] {
        held = false;
        if (Display* display = connection->display()) {
            XUngrabServer(display);
            XFlush(display);
        }
    });
}

void releaseServer(const X11Connection& connection)
{
    if (Display* display = connection.display()) {
        XUngrabServer(display);
        XFlush(display);
    }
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

void waitForModifierRelease(std::shared_ptr<X11Connection> connection, CancellationPtr cancellation,
                            TypingEnvironment::Done done)
{
    struct Loop
    {
        std::shared_ptr<X11Connection> connection;
        CancellationPtr cancellation;
        TypingEnvironment::Done done;
        int checks = 0;
    };
    auto loop = std::make_shared<Loop>(
        Loop{std::move(connection), std::move(cancellation), std::move(done)});
    // Each step is a wait, so `done` never runs inside this call.
    auto step = std::make_shared<std::function<void()>>();
    *step = [loop, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if (loop->checks < releaseChecks && heldModifiers(*loop->connection) != 0) {
            ++loop->checks;
            PacedSleep::sleepFor(releasePollInterval, loop->cancellation, [self] { (*self)(); });
            return;
        }
        loop->checks = releaseChecks;
        PacedSleep::sleepFor(settleDelay, loop->cancellation, [loop] { loop->done(); });
    };
    (*step)();
}

void waitForKeyboardFree(std::shared_ptr<X11Connection> connection,
                         std::function<bool()> ownWindowHasKeyboard, CancellationPtr cancellation,
                         TypingEnvironment::Cleared done)
{
    struct Loop
    {
        std::shared_ptr<X11Connection> connection;
        std::function<bool()> ownWindow;
        CancellationPtr cancellation;
        TypingEnvironment::Cleared done;
        std::int64_t heldSince = -1;
        bool paused = false;
    };
    auto loop = std::make_shared<Loop>(Loop{std::move(connection), std::move(ownWindowHasKeyboard),
                                            std::move(cancellation), std::move(done)});
    auto step = std::make_shared<std::function<void()>>();
    *step = [loop, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if (loop->cancellation && loop->cancellation->isCancelled())
            return loop->done(std::nullopt);
        // The server's state now, not what events told us earlier: a key pressed a moment ago
        // must hold the next keystroke back.
        holdServerForKeystroke(loop->connection);
        const unsigned held = heldModifiers(*loop->connection);
        const bool ours = loop->ownWindow && loop->ownWindow();
        if (held || ours)
            releaseServer(*loop->connection); // the later ungrab then finds nothing to release
        if (!held && !ours) {
            if (loop->paused)
                qCDebug(lcTyping) << "keyboard free again; typing resumes";
            return loop->done(std::nullopt);
        }
        const std::int64_t now = PacedSleep::nowNanoseconds();
        if (!loop->paused)
            qCDebug(lcTyping) << "typing paused:" << (held ? "modifier held" : "own window");
        loop->paused = true;
        if (held) {
            if (loop->heldSince < 0)
                loop->heldSince = now;
            if (now - loop->heldSince >= std::int64_t(modifierLimit * 1e9)) {
                return loop->done(
                    QCoreApplication::translate("Keyloom", "Typing stopped: %1 was held down.")
                        .arg(heldNames(held)));
            }
        } else {
            loop->heldSince = -1;
        }
        PacedSleep::sleepFor(heldPollInterval, loop->cancellation, [self] { (*self)(); });
    };
    (*step)();
}

void waitForActiveWindow(std::shared_ptr<X11Connection> connection, quint64 window,
                         CancellationPtr cancellation, TypingEnvironment::Cleared done)
{
    const std::int64_t deadline =
        PacedSleep::nowNanoseconds() + std::int64_t(activeWindowLimit * 1e9);
    auto step = std::make_shared<std::function<void()>>();
    *step = [=, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if ((cancellation && cancellation->isCancelled()) ||
            activeWindowId(*connection) == window)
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
    TypingEnvironment environment;
    environment.poster = std::make_shared<X11KeystrokePoster>(connection, pacing);
    environment.pasteboard = std::make_shared<ClipboardPasteboard>(connection);
    environment.isTrusted = [connection] { return X11Access::isTrusted(*connection); };
    environment.requestAccess = [connection, notice = std::move(notice)] {
        X11Access::requestAccess(*connection, notice);
    };
    environment.settings = std::move(settings);
    environment.prepare = [connection](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForModifierRelease(connection, std::move(cancellation), std::move(done));
    };
    environment.whenKeyboardFree = [connection, ownWindowHasKeyboard](
                                       CancellationPtr cancellation,
                                       TypingEnvironment::Cleared done) {
        waitForKeyboardFree(connection, ownWindowHasKeyboard, std::move(cancellation),
                            std::move(done));
    };
    environment.awaitActiveWindow = [connection](quint64 window, CancellationPtr cancellation,
                                                 TypingEnvironment::Cleared done) {
        waitForActiveWindow(connection, window, std::move(cancellation), std::move(done));
    };
    environment.pasteGesture = [connection, pasteChords] {
        const auto [instance, className] = focusedWindowClass(*connection);
        return pasteGestureFor(instance, className,
                               userPasteChords(pasteChords ? pasteChords() : QJsonValue()));
    };
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
