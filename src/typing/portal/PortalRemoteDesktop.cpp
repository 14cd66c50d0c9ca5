// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalRemoteDesktop.h"

#include "PortalRequest.h"
#include "typing/TypingLog.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

QDBusMessage portalCall(const QString& method)
{
    return QDBusMessage::createMethodCall(service, objectPath, remoteDesktop, method);
}
} // namespace

PortalRemoteDesktop::PortalRemoteDesktop(QDBusConnection bus, LoadToken loadToken,
                                         SaveToken saveToken, QObject* parent)
    : RemoteDesktopSession(parent), m_bus(std::move(bus)), m_loadToken(std::move(loadToken)),
      m_saveToken(std::move(saveToken))
{}

PortalRemoteDesktop::~PortalRemoteDesktop()
{
    closeSession();
}

void PortalRemoteDesktop::setTokenStore(LoadToken loadToken, SaveToken saveToken)
{
    m_loadToken = std::move(loadToken);
    m_saveToken = std::move(saveToken);
}

void PortalRemoteDesktop::start()
{
    if (state() == State::pending || state() == State::started)
        return;
    if (!m_bus.isConnected()) {
        setState(State::failed, tr("Keyloom cannot type: there is no D-Bus session bus."));
        return;
    }
    const unsigned generation = ++m_generation;
    setState(State::pending);
    // The version says whether the portal can keep the grant (persist_mode, version 2).
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({remoteDesktop, QStringLiteral("version")});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (generation != m_generation)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError()) {
                    qCWarning(lcTyping).noquote()
                        << "no RemoteDesktop portal:" << reply.error().message();
                    setState(State::failed,
                             tr("Keyloom cannot type: this desktop offers no remote desktop "
                                "portal (install xdg-desktop-portal-gnome)."));
                    return;
                }
                createSession(reply.value().variant().toUInt());
            });
}

void PortalRemoteDesktop::createSession(uint version)
{
    const unsigned generation = m_generation;
    QDBusMessage call = portalCall(QStringLiteral("CreateSession"));
    call.setArguments(
        {QVariantMap{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}}});
    PortalRequest::send(
        m_bus, call, [this, generation, version](uint code, const QVariantMap& results) {
            if (generation != m_generation)
                return;
            if (endsHere(code, results, "CreateSession"))
                return;
            m_session = results.value(QStringLiteral("session_handle")).toString();
            if (m_session.isEmpty()) {
                setState(State::failed, tr("Keyloom cannot type: the remote desktop portal "
                                           "gave no session."));
                return;
            }
            watchSession(true);
            selectDevices(version);
        });
}

void PortalRemoteDesktop::selectDevices(uint version)
{
    const unsigned generation = m_generation;
    QVariantMap options{{QStringLiteral("types"), QVariant::fromValue(keyboardDevice)}};
    if (version >= 2) {
        options.insert(QStringLiteral("persist_mode"), QVariant::fromValue(persistUntilRevoked));
        const QString token = m_loadToken ? m_loadToken() : QString();
        if (!token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
    }
    QDBusMessage call = portalCall(QStringLiteral("SelectDevices"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), options});
    PortalRequest::send(m_bus, call, [this, generation](uint code, const QVariantMap& results) {
        if (generation != m_generation)
            return;
        if (!endsHere(code, results, "SelectDevices"))
            startSession();
    });
}

void PortalRemoteDesktop::startSession()
{
    const unsigned generation = m_generation;
    QDBusMessage call = portalCall(QStringLiteral("Start"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QString(), QVariantMap()});
    PortalRequest::send(m_bus, call, [this, generation](uint code, const QVariantMap& results) {
        if (generation != m_generation)
            return;
        if (endsHere(code, results, "Start"))
            return;
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (!token.isEmpty() && m_saveToken)
            m_saveToken(token);
        if (!(results.value(QStringLiteral("devices")).toUInt() & keyboardDevice)) {
            closeSession();
            setState(State::refused);
            return;
        }
        setState(State::started);
    });
}

bool PortalRemoteDesktop::endsHere(uint code, const QVariantMap& results, const char* step)
{
    if (code == 0)
        return false;
    closeSession();
    if (code == 1) {
        setState(State::refused);
        return true;
    }
    const QString error = results.value(QStringLiteral("error")).toString();
    qCWarning(lcTyping).noquote() << "RemoteDesktop portal:" << step << "ended with" << code
                                  << error;
    setState(State::failed,
             tr("Keyloom cannot type: the remote desktop portal did not start a session."));
    return true;
}

void PortalRemoteDesktop::stop()
{
    ++m_generation;
    closeSession();
    setState(State::idle);
}

void PortalRemoteDesktop::closeSession()
{
    if (m_session.isEmpty())
        return;
    watchSession(false);
    m_bus.asyncCall(QDBusMessage::createMethodCall(service, m_session, sessionInterface,
                                                   QStringLiteral("Close")));
    m_session.clear();
}

void PortalRemoteDesktop::watchSession(bool watch)
{
    if (watch)
        m_bus.connect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                      SLOT(onSessionClosed(QVariantMap)));
    else
        m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed(QVariantMap)));
}

void PortalRemoteDesktop::onSessionClosed(const QVariantMap&)
{
    watchSession(false);
    m_session.clear();
    ++m_generation;
    setState(State::closed);
}

void PortalRemoteDesktop::notifyKeysym(std::uint32_t keysym, bool pressed)
{
    if (m_session.isEmpty())
        return;
    QDBusMessage call = portalCall(QStringLiteral("NotifyKeyboardKeysym"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap(),
                       QVariant::fromValue(int(keysym)), QVariant::fromValue(uint(pressed))});
    // A key the portal refused would be lost: end the session so the delivery fails.
    const unsigned generation = m_generation;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                if (!reply->isError() || generation != m_generation)
                    return;
                qCWarning(lcTyping).noquote()
                    << "RemoteDesktop portal refused a key:" << reply->error().message();
                ++m_generation;
                closeSession();
                setState(State::failed, tr("GNOME stopped taking Keyloom's keystrokes. Keyloom "
                                           "asks again at the next delivery."));
            });
}
