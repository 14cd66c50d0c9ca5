#include "X11TypingEnvironment.h"

#include "ClipboardPasteboard.h"
#include "PacedSleep.h"
#include "X11Access.h"
#include "X11Connection.h"
#include "X11KeystrokePoster.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
constexpr int releaseChecks = 75;
constexpr double releasePollInterval = 0.02;
constexpr double settleDelay = 0.15;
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

TypingEnvironment makeX11TypingEnvironment(std::shared_ptr<X11Connection> connection,
                                           std::function<TypingSettings()> settings,
                                           X11Access::Notice notice)
{
    auto pacing = std::make_shared<PacedSleep>();
    TypingEnvironment environment;
    environment.poster = std::make_shared<X11KeystrokePoster>(connection, pacing);
    environment.pasteboard = std::make_shared<ClipboardPasteboard>();
    environment.isTrusted = [connection] { return X11Access::isTrusted(*connection); };
    environment.requestAccess = [connection, notice = std::move(notice)] {
        X11Access::requestAccess(*connection, notice);
    };
    environment.settings = std::move(settings);
    environment.prepare = [connection](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForModifierRelease(connection, std::move(cancellation), std::move(done));
    };
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
