// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WlrootsSession.h"

#include "AccessNotice.h"

#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "hotkeys/wayland/SwayIpc.h"
#include "typing/TypingLog.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

namespace {

// Under sway a delivery belongs to the window that has the keyboard when its first keystroke is
// cleared; once sway reports another window focused, nothing more is sent and the delivery
// stops. Other wlroots compositors tell a client nothing of the focus.
void pinToSwayFocus(TypingEnvironment& environment)
{
    std::shared_ptr<SwayIpc> sway = SwayIpc::connect();
    if (!sway)
        return;
    struct Pin
    {
        std::weak_ptr<Cancellation> delivery;
        qint64 focus = -1;
    };
    auto pin = std::make_shared<Pin>();
    auto inner = environment.whenKeyboardFree;
    environment.whenKeyboardFree = [sway, pin, inner](CancellationPtr cancellation,
                                                      TypingEnvironment::Cleared done) {
        auto check = [sway, pin, cancellation, done](PostFailure reason) {
            if (reason || !cancellation)
                return done(std::move(reason));
            const std::optional<qint64> focus = sway->focusedContainer();
            if (focus && pin->delivery.lock() != cancellation) {
                *pin = Pin{cancellation, *focus};
            } else if (focus && *focus != pin->focus) {
                qCInfo(lcTyping) << "sway focused another window; the delivery stops";
                return done(TypingEnvironment::windowChanged());
            }
            done(std::nullopt);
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
