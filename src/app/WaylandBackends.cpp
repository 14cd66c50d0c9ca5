// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WaylandBackends.h"

#include "GnomeBackends.h"
#include "KdeBackends.h"

#include "hotkeys/wayland/SwayFocusWatch.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "hotkeys/wayland/SwayIpc.h"
#include "typing/TypingEnvironment.h"
#include "typing/TypingLog.h"
#include "typing/wayland/VirtualKeyboardPoster.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <memory>

namespace {

// Under sway a delivery belongs to the window that has the keyboard when its first keystroke is
// cleared; once sway reports another window focused, nothing more is sent and the delivery
// stops. Before each keystroke sway is asked on the connection that carries its focus events
// (without blocking): a change the events told already stops the delivery at once, and the
// answer comes only once sway has read everything sent before, so keystrokes never run ahead
// of sway. Where that connection is lost, sway is asked over the command connection. Other
// wlroots compositors tell a client nothing of the focus.
void pinToSwayFocus(TypingEnvironment& environment)
{
    std::shared_ptr<SwayIpc> sway = SwayIpc::connect();
    if (!sway)
        return;
    std::shared_ptr<SwayFocusWatch> watch = SwayFocusWatch::connect();
    struct Pin
    {
        std::weak_ptr<Cancellation> delivery;
        qint64 focus = -1;
    };
    auto pin = std::make_shared<Pin>();
    auto inner = environment.whenKeyboardFree;
    environment.whenKeyboardFree = [sway, watch, pin, inner](CancellationPtr cancellation,
                                                             TypingEnvironment::Cleared done) {
        auto check = [sway, watch, pin, cancellation, done](PostFailure reason) {
            if (reason || !cancellation)
                return done(std::move(reason));
            const auto decide = [pin, cancellation, done](std::optional<qint64> focus) {
                if (focus && pin->delivery.lock() != cancellation) {
                    *pin = Pin{cancellation, *focus};
                } else if (focus && *focus != pin->focus) {
                    qCInfo(lcTyping) << "sway focused another window; the delivery stops";
                    return done(TypingEnvironment::windowChanged());
                }
                done(std::nullopt);
            };
            if (const std::optional<qint64> known = watch ? watch->focused() : std::nullopt) {
                if (pin->delivery.lock() == cancellation && *known != pin->focus)
                    return decide(known);
                return watch->ask([sway, decide](std::optional<qint64> focus) {
                    decide(focus ? focus : sway->focusedContainer());
                });
            }
            decide(sway->focusedContainer());
        };
        if (inner)
            inner(std::move(cancellation), std::move(check));
        else
            check(std::nullopt);
    };
}

} // namespace

PlatformBackends waylandBackends(std::function<void(const QString& reason)> notice)
{
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    if (isKdeSession(connection.get()))
        return kdeBackends(connection, notice);
    if (isGnomeSession(connection.get()))
        return gnomeBackends(connection, notice);
    PlatformBackends backends;
    auto poster = std::make_shared<std::weak_ptr<KeystrokePosting>>();
    backends.typingEnvironment = [connection, notice,
                                  poster](std::function<TypingSettings()> settings) {
        TypingEnvironment environment =
            makeWaylandTypingEnvironment(connection, notice, std::move(settings));
        *poster = environment.poster;
        pinToSwayFocus(environment);
        return environment;
    };
    // Under sway each default chord becomes a binding that runs our command line; elsewhere the
    // user binds the same commands in the compositor (README).
    backends.hotKeyBackend = []() -> std::shared_ptr<HotKeyBackend> {
        if (auto sway = SwayHotKeyBackend::create(&waylandHotKeyCommand))
            return sway;
        return std::make_shared<CompositorBindingsHotKeyBackend>();
    };
    // A delivery cut off by quitting never reaches its end: put the user's keymap back here.
    backends.windDown = [poster] {
        const std::shared_ptr<KeystrokePosting> live = poster->lock();
        if (auto* keyboard = dynamic_cast<VirtualKeyboardPoster*>(live.get()))
            keyboard->restoreKeymap();
    };
    return backends;
}

QString waylandHotKeyCommand(const Chord& chord)
{
    if (chord.modifiers != (Chord::control | Chord::alt))
        return {};
    if (chord.isSpace())
        return QStringLiteral("pick");
    if (chord.digit())
        return QStringLiteral("deliver %1").arg(chord.digit());
    return {};
}
