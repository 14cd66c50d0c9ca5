// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WlrootsSession.h"

#include "AccessNotice.h"

#include "hotkeys/wayland/SwayFocusWatch.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "hotkeys/wayland/SwayIpc.h"
#include "typing/TypingLog.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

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

WlrootsSession::WlrootsSession(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection))
{}

WlrootsSession::~WlrootsSession() = default;

TypingEnvironment WlrootsSession::typingEnvironment(std::function<TypingSettings()> settings)
{
    TypingEnvironment environment =
        makeWaylandTypingEnvironment(m_connection, accessNotice(), std::move(settings));
    m_poster = environment.poster;
    pinToSwayFocus(environment);
    return environment;
}

std::shared_ptr<HotKeyBackend> WlrootsSession::hotKeyBackend()
{
    // Under sway each default chord becomes a binding that runs our command line; elsewhere the
    // user binds the same commands in the compositor (README).
    m_sway = SwayHotKeyBackend::create(&WlrootsSession::hotKeyCommand);
    if (m_sway)
        return m_sway;
    return std::make_shared<CompositorBindingsHotKeyBackend>();
}

void WlrootsSession::windDownNow()
{
    // A delivery cut off by quitting never reaches its end: put the user's keymap back here.
    if (m_poster)
        m_poster->windDown();
    if (m_sway)
        m_sway->removeBindings();
}

QString WlrootsSession::hotKeyCommand(const Chord& chord)
{
    if (chord.modifiers != (Chord::control | Chord::alt))
        return {};
    if (chord.isSpace())
        return QStringLiteral("pick");
    if (chord.digit())
        return QStringLiteral("deliver %1").arg(chord.digit());
    return {};
}
