// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "GnomeBackends.h"

#include "hotkeys/portal/PortalHotKeyBackend.h"
#include "library/LaunchModes.h"
#include "library/Preferences.h"
#include "typing/portal/PortalClipboard.h"
#include "typing/portal/PortalRemoteDesktop.h"
#include "typing/portal/PortalRequest.h"
#include "typing/portal/PortalTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace {
// The consent is asked for at the latest this long after the shortcuts were.
constexpr int shortcutsDialogLimitMs = 30000;

// The portals are spoken to over a session bus connection of their own, registered under the
// desktop file's name before anything else is sent on it (Qt's own connection may have asked the
// portal for settings already, and a connection is named only before its first portal call).
QDBusConnection portalBus()
{
    static const QDBusConnection bus = [] {
        QDBusConnection connection = QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("keyloom-portals"));
        PortalRequest::registerApplication(connection, QGuiApplication::desktopFileName());
        return connection;
    }();
    return bus;
}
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
    auto session = std::make_shared<PortalRemoteDesktop>(portalBus());
    auto clipboard = std::make_shared<PortalClipboard>(session);
    // Made after the typing environment, which asks it whether a hot key is still held.
    auto hotKeys = std::make_shared<std::weak_ptr<PortalHotKeyBackend>>();
    PlatformBackends backends;
    backends.typingEnvironment = [connection, session, clipboard, hotKeys,
                                  notice](std::function<TypingSettings()> settings) {
        auto keymap = [connection] { return connection ? connection->seatKeymap() : QByteArray(); };
        auto held = [hotKeys] {
            const std::shared_ptr<PortalHotKeyBackend> backend = hotKeys->lock();
            return backend && backend->keysMayBeHeld();
        };
        TypingEnvironment environment = makePortalTypingEnvironment(
            session, keymap, notice, std::move(settings), clipboard, held);
        // A test launch never asks for consent: it only says why nothing is typed.
        if (isUITesting() || isRunningTests()) {
            environment.requestAccess = [session, notice] {
                if (notice)
                    notice(session->problem());
            };
            return environment;
        }
        // One dialog at a time: while GNOME asks about the global shortcuts, the question about
        // typing waits for its answer.
        environment.requestAccess = [ask = environment.requestAccess, hotKeys] {
            const std::shared_ptr<PortalHotKeyBackend> backend = hotKeys->lock();
            if (!backend || backend->state() != PortalHotKeyBackend::State::binding) {
                ask();
                return;
            }
            auto* wait = new QObject;
            auto once = [wait, ask, asked = std::make_shared<bool>(false)] {
                if (std::exchange(*asked, true))
                    return;
                wait->deleteLater();
                ask();
            };
            QObject::connect(backend.get(), &PortalHotKeyBackend::stateChanged, wait, once,
                             Qt::SingleShotConnection);
            QTimer::singleShot(shortcutsDialogLimitMs, wait, once);
        };
        return environment;
    };
    // The session needs the preferences (its restore token); it is started by the first request
    // for access: at launch, once the hot keys are registered, or at a delivery after a refusal.
    backends.deliveryGuards = [session, notice](TypingController&,
                                                Preferences& defaults) -> std::shared_ptr<void> {
        const QString key = QLatin1String(Preferences::remoteDesktopRestoreTokenKey);
        session->setTokenStore(
            [&defaults, key] { return defaults.string(key).value_or(QString()); },
            [&defaults, key](const QString& token) { defaults.setString(key, token); });
        // A refusal or an ended session is told at once. The dialog speaks for itself while it
        // is up: a notice of ours then would take the keyboard from it (a delivery asked for
        // meanwhile says why nothing is typed).
        auto* owner = new QObject;
        QObject::connect(session.get(), &RemoteDesktopSession::stateChanged, owner,
                         [session, notice](RemoteDesktopSession::State state) {
                             using State = RemoteDesktopSession::State;
                             if (state != State::started && state != State::idle &&
                                 state != State::pending && notice)
                                 notice(session->problem());
                         });
        return std::shared_ptr<QObject>(owner, [session](QObject* o) {
            delete o;
            session->setTokenStore({}, {});
        });
    };
    backends.hotKeyBackend = [hotKeys]() -> std::shared_ptr<HotKeyBackend> {
        auto backend = std::make_shared<PortalHotKeyBackend>(portalBus());
        *hotKeys = backend;
        return backend;
    };
    // Releases whatever a delivery cut off by quitting left pressed, then ends the session.
    backends.windDown = [session] { session->stop(); };
    return backends;
}
