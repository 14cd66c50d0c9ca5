#include "X11TypingEnvironment.h"

#include "ClipboardPasteboard.h"
#include "PacedSleep.h"
#include "X11Access.h"
#include "X11Connection.h"
#include "X11KeystrokePoster.h"
#include "library/LaunchModes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
constexpr int releaseChecks = 75;
constexpr double releasePollInterval = 0.02;
constexpr double settleDelay = 0.15;
} // namespace

unsigned heldModifiers()
{
    Display* display = X11Connection::display();
    if (!display || !X11Connection::hasXkb())
        return 0;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return 0;
    return state.base_mods & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
}

void waitForModifierRelease(CancellationPtr cancellation, TypingEnvironment::Done done)
{
    struct Loop
    {
        CancellationPtr cancellation;
        TypingEnvironment::Done done;
        int checks = 0;
    };
    auto loop = std::make_shared<Loop>(Loop{std::move(cancellation), std::move(done)});
    // Each step is a wait, so `done` never runs inside this call.
    auto step = std::make_shared<std::function<void()>>();
    *step = [loop, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if (loop->checks < releaseChecks && heldModifiers() != 0) {
            ++loop->checks;
            PacedSleep::sleepFor(releasePollInterval, loop->cancellation, [self] { (*self)(); });
            return;
        }
        loop->checks = releaseChecks;
        PacedSleep::sleepFor(settleDelay, loop->cancellation, [loop] { loop->done(); });
    };
    (*step)();
}

TypingEnvironment makeX11TypingEnvironment()
{
    auto pacing = std::make_shared<PacedSleep>();
    TypingEnvironment environment;
    environment.poster = std::make_shared<X11KeystrokePoster>(pacing);
    environment.pasteboard = std::make_shared<ClipboardPasteboard>();
    environment.isTrusted = [] { return X11Access::isTrusted(); };
    environment.requestAccess = [] { X11Access::requestAccess(); };
    environment.settings = [] { return TypingSettings::load(appDefaults()); };
    environment.prepare = waitForModifierRelease;
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
