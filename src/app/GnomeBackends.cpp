// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "GnomeBackends.h"

#include "hotkeys/portal/PortalHotKeyBackend.h"
#include "library/Preferences.h"
#include "typing/portal/PortalRemoteDesktop.h"
#include "typing/portal/PortalTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

namespace {
// Consent that takes longer than this means a dialog is up: say what it is for.
constexpr int pendingNoticeDelayMs = 1500;
} // namespace

bool isGnomeSession(const WaylandConnection* connection)
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (desktop.split(QLatin1Char(':')).contains(QStringLiteral("GNOME"), Qt::CaseInsensitive))
        return true;
    // Without a desktop name: a compositor that does not let clients type, with mutter's
    // remote desktop service on the session bus.
    if (!connection || connection->virtualKeyboardManager() ||
        desktop.contains(QStringLiteral("KDE"), Qt::CaseInsensitive))
        return false;
    return QDBusConnection::sessionBus().interface() &&
           QDBusConnection::sessionBus().interface()->isServiceRegistered(
               QStringLiteral("org.gnome.Mutter.RemoteDesktop"));
}

PlatformBackends gnomeBackends(std::shared_ptr<WaylandConnection> connection,
                               std::function<void(const QString& reason)> notice)
{
    auto session = std::make_shared<PortalRemoteDesktop>(QDBusConnection::sessionBus());
    PlatformBackends backends;
    backends.typingEnvironment = [connection, session,
                                  notice](std::function<TypingSettings()> settings) {
        auto keymap = [connection] { return connection ? connection->seatKeymap() : QByteArray(); };
        return makePortalTypingEnvironment(session, keymap, notice, std::move(settings));
    };
    // The session needs the preferences (its restore token): it starts once they are handed
    // over, at launch, so the consent dialog comes up before the first hot key, not during it.
    backends.deliveryGuards = [session, notice](TypingController&,
                                                Preferences& defaults) -> std::shared_ptr<void> {
        const QString key = QLatin1String(Preferences::remoteDesktopRestoreTokenKey);
        session->setTokenStore(
            [&defaults, key] { return defaults.string(key).value_or(QString()); },
            [&defaults, key](const QString& token) { defaults.setString(key, token); });
        auto* owner = new QObject;
        auto* pendingNotice = new QTimer(owner);
        pendingNotice->setSingleShot(true);
        pendingNotice->setInterval(pendingNoticeDelayMs);
        QObject::connect(pendingNotice, &QTimer::timeout, owner, [session, notice] {
            if (session->state() == RemoteDesktopSession::State::pending && notice)
                notice(session->problem());
        });
        QObject::connect(session.get(), &RemoteDesktopSession::stateChanged, owner,
                         [session, notice, pendingNotice](RemoteDesktopSession::State state) {
                             using State = RemoteDesktopSession::State;
                             if (state == State::pending)
                                 pendingNotice->start();
                             else if (state != State::started && state != State::idle && notice)
                                 notice(session->problem());
                         });
        session->start();
        return std::shared_ptr<QObject>(owner, [session](QObject* o) {
            delete o;
            session->setTokenStore({}, {});
        });
    };
    backends.hotKeyBackend = []() -> std::shared_ptr<HotKeyBackend> {
        return std::make_shared<PortalHotKeyBackend>(QDBusConnection::sessionBus());
    };
    backends.windDown = [session] { session->stop(); };
    return backends;
}
