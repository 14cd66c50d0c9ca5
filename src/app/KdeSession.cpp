// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KdeSession.h"

#include "AccessNotice.h"

#include "hotkeys/kde/KGlobalAccelHotKeyBackend.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "typing/core/PacedSleep.h"
#include "typing/kde/KdeKeyboardLayout.h"
#include "typing/kde/KdeTypingEnvironment.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <QDBusConnection>

namespace {
constexpr double heldKeysPoll = 0.02;

// Waits while the keys of a hot key may still be down: KWin's fake input shares the seat's
// keyboard state, so a key typed meanwhile would arrive as Ctrl+Alt+key.
void whenHotKeyReleased(std::weak_ptr<KGlobalAccelHotKeyBackend> hotKeys,
                        CancellationPtr cancellation, TypingEnvironment::Cleared done)
{
    const std::shared_ptr<KGlobalAccelHotKeyBackend> backend = hotKeys.lock();
    if (!backend || !backend->keysMayBeHeld() || (cancellation && cancellation->isCancelled())) {
        done(std::nullopt);
        return;
    }
    PacedSleep::sleepFor(heldKeysPoll, cancellation, [hotKeys, cancellation, done] {
        whenHotKeyReleased(hotKeys, cancellation, done);
    });
}
} // namespace

KdeSession::KdeSession(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection)),
      m_hotKeys(std::make_shared<KGlobalAccelHotKeyBackend>(
          QDBusConnection::sessionBus(), CompositorBindingsHotKeyBackend().status()))
{}

KdeSession::~KdeSession() = default;

TypingEnvironment KdeSession::typingEnvironment(std::function<TypingSettings()> settings)
{
    TypingEnvironment environment = makeKdeTypingEnvironment(
        m_connection, std::make_shared<KdeKeyboardLayout>(),
        makeDataControlPasteboard(m_connection), accessNotice(), std::move(settings));
    environment.whenKeyboardFree = [hotKeys =
                                        std::weak_ptr(m_hotKeys)](CancellationPtr cancellation,
                                                                  TypingEnvironment::Cleared done) {
        whenHotKeyReleased(hotKeys, std::move(cancellation), std::move(done));
    };
    return environment;
}

std::shared_ptr<HotKeyBackend> KdeSession::hotKeyBackend()
{
    return m_hotKeys;
}

// Fake input leaves nothing pressed between keystrokes and changes no keymap: only the
// shortcuts are given back.
void KdeSession::windDown(Done done)
{
    m_hotKeys->release(std::move(done));
}

void KdeSession::windDownNow()
{
    m_hotKeys->deactivate();
}
