// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "GnomeSession.h"

#include "AccessNotice.h"

#include "hotkeys/portal/PortalHotKeyBackend.h"
#include "library/LaunchModes.h"
#include "library/Preferences.h"
#include "typing/portal/PortalClipboard.h"
#include "typing/portal/PortalRemoteDesktop.h"
#include "typing/portal/PortalRequest.h"
#include "typing/portal/PortalTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace {
// The consent is asked for at the latest this long after the shortcuts were.
constexpr int shortcutsDialogLimitMs = 30000;

// The portals are spoken to over a session bus connection of their own, registered under the
// desktop file's name before anything else is sent on it (Qt's own connection may have asked the
// portal for settings already, and a connection is named only before its first portal call).
// Named once per process: a later session takes the same connection.
QDBusConnection portalBus()
{
    const QString name = QStringLiteral("keyloom-portals");
    if (QDBusConnection named(name); named.isConnected())
        return named;
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    PortalRequest::registerApplication(connection, QGuiApplication::desktopFileName());
    return connection;
}
} // namespace

GnomeSession::GnomeSession(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection)), m_notice(accessNotice()), m_portalBus(portalBus()),
      m_remote(std::make_shared<PortalRemoteDesktop>(m_portalBus)),
      m_clipboard(std::make_shared<PortalClipboard>(m_remote)),
      m_hotKeys(std::make_shared<PortalHotKeyBackend>(m_portalBus))
{}

GnomeSession::~GnomeSession() = default;

TypingEnvironment GnomeSession::typingEnvironment(std::function<TypingSettings()> settings)
{
    auto keymap = [connection = m_connection] {
        return connection ? connection->seatKeymap() : QByteArray();
    };
    auto held = [hotKeys = std::weak_ptr(m_hotKeys)] {
        const std::shared_ptr<PortalHotKeyBackend> backend = hotKeys.lock();
        return backend && backend->keysMayBeHeld();
    };
    TypingEnvironment environment = makePortalTypingEnvironment(
        m_remote, keymap, m_notice, std::move(settings), m_clipboard, held);
    // A test launch never asks for consent: it only says why nothing is typed.
    if (isUITesting() || isRunningTests()) {
        environment.requestAccess = [session = m_remote, notice = m_notice] {
            if (notice)
                notice(session->problem());
        };
        return environment;
    }
    // One dialog at a time: while GNOME asks about the global shortcuts, the question about
    // typing waits for its answer.
    environment.requestAccess = [ask = environment.requestAccess,
                                 hotKeys = std::weak_ptr(m_hotKeys)] {
        const std::shared_ptr<PortalHotKeyBackend> backend = hotKeys.lock();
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
}

std::shared_ptr<HotKeyBackend> GnomeSession::hotKeyBackend()
{
    return m_hotKeys;
}

void GnomeSession::attach(TypingController&, Preferences& defaults)
{
    // The session needs the preferences (its restore token); it is started by the first request
    // for access: at launch, once the hot keys are registered, or at a delivery after a refusal.
    const QString key = QLatin1String(Preferences::remoteDesktopRestoreTokenKey);
    m_remote->setTokenStore(
        [&defaults, key] { return defaults.string(key).value_or(QString()); },
        [&defaults, key](const QString& token) { defaults.setString(key, token); });
    // A refusal or an ended session is told at once. The dialog speaks for itself while it is up:
    // a notice of ours then would take the keyboard from it (a delivery asked for meanwhile says
    // why nothing is typed).
    m_problems = QObject::connect(
        m_remote.get(), &RemoteDesktopSession::stateChanged,
        [session = m_remote.get(), notice = m_notice](RemoteDesktopSession::State state) {
            using State = RemoteDesktopSession::State;
            if (state != State::started && state != State::idle && state != State::pending &&
                notice)
                notice(session->problem());
        });
}

void GnomeSession::windDownNow()
{
    // Quitting is no problem to tell of, and the preferences are let go; then whatever a
    // delivery cut off by quitting left pressed is released and the portal session ends.
    QObject::disconnect(m_problems);
    m_remote->setTokenStore({}, {});
    m_remote->stop();
}
