// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FakePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QUuid>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString root = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

QString escapedSender(QString sender)
{
    sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}
} // namespace

PrivateBus::PrivateBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(5000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name) const
{
    const QString unique = name + QUuid::createUuid().toString(QUuid::Id128);
    const_cast<QStringList&>(m_connections).append(unique);
    return QDBusConnection::connectToBus(m_address, unique);
}

FakePortal::FakePortal(QDBusConnection bus, bool offerGlobalShortcuts)
    : m_bus(std::move(bus)), m_offerGlobalShortcuts(offerGlobalShortcuts)
{
    m_bus.registerVirtualObject(root, this, QDBusConnection::SubPath);
    m_bus.registerService(service);
}

FakePortal::~FakePortal()
{
    m_bus.unregisterService(service);
    m_bus.unregisterObject(root, QDBusConnection::UnregisterTree);
}

QString FakePortal::introspect(const QString&) const
{
    return {};
}

void FakePortal::respond(const QDBusMessage& call, const QString& token, uint code,
                         const QVariantMap& results)
{
    const QString path =
        QStringLiteral("%1/request/%2/%3").arg(root, escapedSender(call.service()), token);
    QDBusMessage response = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    m_bus.send(response);
    m_bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(path))));
}

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    auto options = [&](int index) { return qdbus_cast<QVariantMap>(args.value(index)); };
    auto fail = [&] {
        m_bus.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                     QStringLiteral("No such method")));
        return true;
    };

    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
        if (args.value(0).toString() != remoteDesktop)
            return fail();
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
        return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.portal.Session") &&
        member == QLatin1String("Close")) {
        closedSessions << message.path();
        m_bus.send(message.createReply());
        return true;
    }
    const bool remote = message.interface() == remoteDesktop;
    const bool shortcuts = message.interface() == globalShortcuts && m_offerGlobalShortcuts;
    if (!remote && !shortcuts)
        return fail();

    if (member == QLatin1String("CreateSession")) {
        const QVariantMap o = options(0);
        const QString session =
            QStringLiteral("%1/session/%2/%3")
                .arg(root, escapedSender(message.service()),
                     o.value(QStringLiteral("session_handle_token")).toString());
        (remote ? remoteSession : shortcutsSession) = session;
        ++m_sessions;
        respond(message, o.value(QStringLiteral("handle_token")).toString(),
                remote ? createCode : 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }
    if (remote && member == QLatin1String("SelectDevices")) {
        const QVariantMap o = options(1);
        selectOptions.push_back(o);
        respond(message, o.value(QStringLiteral("handle_token")).toString(), selectCode, {});
        return true;
    }
    if (remote && member == QLatin1String("Start")) {
        QVariantMap results{{QStringLiteral("devices"), QVariant::fromValue(grantedDevices)}};
        if (!tokenToGive.isEmpty())
            results.insert(QStringLiteral("restore_token"), tokenToGive);
        respond(message, options(2).value(QStringLiteral("handle_token")).toString(), startCode,
                startCode == 0 ? results : QVariantMap());
        return true;
    }
    if (remote && member == QLatin1String("NotifyKeyboardKeysym")) {
        if (qdbus_cast<QDBusObjectPath>(args.value(0)).path() != remoteSession) {
            m_bus.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("Invalid session")));
            return true;
        }
        keysyms.emplace_back(args.value(2).toInt(), args.value(3).toUInt() != 0);
        m_bus.send(message.createReply());
        return true;
    }
    if (shortcuts && member == QLatin1String("BindShortcuts")) {
        const QDBusArgument list = args.value(1).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString id;
            QVariantMap shortcutOptions;
            list.beginStructure();
            list >> id >> shortcutOptions;
            list.endStructure();
            boundShortcuts
                << id + QLatin1Char('=') +
                       shortcutOptions.value(QStringLiteral("preferred_trigger")).toString();
        }
        list.endArray();
        respond(message, options(3).value(QStringLiteral("handle_token")).toString(), bindCode, {});
        return true;
    }
    return fail();
}

void FakePortal::closeRemoteSession()
{
    QDBusMessage closed = QDBusMessage::createSignal(
        remoteSession, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    closed << QVariantMap();
    m_bus.send(closed);
    remoteSession.clear();
}

void FakePortal::activate(const QString& shortcutId)
{
    QDBusMessage activated =
        QDBusMessage::createSignal(root, globalShortcuts, QStringLiteral("Activated"));
    activated << QVariant::fromValue(QDBusObjectPath(shortcutsSession)) << shortcutId
              << qulonglong(0) << QVariantMap();
    m_bus.send(activated);
}
