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
const QString clipboard = QStringLiteral("org.freedesktop.portal.Clipboard");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

QDBusMessage portalCall(const QString& method)
{
    return QDBusMessage::createMethodCall(service, objectPath, remoteDesktop, method);
}

QDBusMessage versionCall(const QString& interface)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({interface, QStringLiteral("version")});
    return get;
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
    PortalRequest::whenRegistered(m_bus, this, [this, generation] {
        if (generation == m_generation)
            askVersion();
    });
}

void PortalRemoteDesktop::askVersion()
{
    const unsigned generation = m_generation;
    // The version says whether the portal can keep the grant (persist_mode, version 2).
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(versionCall(remoteDesktop)), this);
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
                askClipboard(reply.value().variant().toUInt());
            });
}

void PortalRemoteDesktop::askClipboard(uint version)
{
    const unsigned generation = m_generation;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(versionCall(clipboard)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, version](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (generation != m_generation)
                    return;
                m_clipboardOffered = !call->isError();
                createSession(version);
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
        if (endsHere(code, results, "SelectDevices"))
            return;
        if (m_clipboardOffered)
            requestClipboard();
        else
            startSession();
    });
}

void PortalRemoteDesktop::requestClipboard()
{
    // Asked before Start, so the consent dialog covers it too. A refusal leaves typing as it is.
    const unsigned generation = m_generation;
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, clipboard,
                                                       QStringLiteral("RequestClipboard"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                if (generation != m_generation)
                    return;
                if (reply->isError())
                    qCInfo(lcTyping).noquote()
                        << "RequestClipboard failed:" << reply->error().message();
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
        m_clipboardEnabled = results.value(QStringLiteral("clipboard_enabled")).toBool();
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
    flushKeysNow();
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
    m_clipboardEnabled = false;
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
    m_clipboardEnabled = false;
    ++m_generation;
    setState(State::closed);
}

QDBusMessage PortalRemoteDesktop::keysymCall(KeyEvent event) const
{
    QDBusMessage call = portalCall(QStringLiteral("NotifyKeyboardKeysym"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap(),
                       QVariant::fromValue(int(event.keysym)),
                       QVariant::fromValue(uint(event.pressed))});
    return call;
}

void PortalRemoteDesktop::sendKeysym(KeyEvent event, Acknowledged done)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(keysymCall(event)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                done(!reply->isError(), reply->error().message());
            });
}

bool PortalRemoteDesktop::sendKeysymNow(KeyEvent event, std::chrono::milliseconds timeout)
{
    if (m_session.isEmpty())
        return false;
    const QDBusMessage reply = m_bus.call(keysymCall(event), QDBus::Block, int(timeout.count()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

void PortalRemoteDesktop::keysLost(const QString& error)
{
    // A key the portal refused would be lost: end the session so the delivery fails.
    qCWarning(lcTyping).noquote() << "RemoteDesktop portal refused a key:" << error;
    ++m_generation;
    closeSession();
    setState(State::failed, tr("GNOME stopped taking Keyloom's keystrokes. Keyloom asks again at "
                               "the next delivery."));
}
