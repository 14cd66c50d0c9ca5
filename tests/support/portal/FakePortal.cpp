// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FakePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString root = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString clipboard = QStringLiteral("org.freedesktop.portal.Clipboard");
constexpr int ctrlL = 0xffe3;

QString escapedSender(QString sender)
{
    sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}
} // namespace

PrivateBus::PrivateBus()
{
    const QString config = m_config.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
        "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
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

FakePortal::FakePortal(QDBusConnection bus, bool offerGlobalShortcuts, bool offerClipboard)
    : m_bus(std::move(bus)), m_offerGlobalShortcuts(offerGlobalShortcuts),
      m_offerClipboard(offerClipboard)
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

    calls << member;
    if (message.interface() == QLatin1String("org.freedesktop.host.portal.Registry") &&
        member == QLatin1String("Register") && offerRegistry) {
        // As xdg-desktop-portal: only before any other portal call.
        if (calls.size() > 1) {
            m_bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.Failed"),
                QStringLiteral("Connection already associated with an application ID")));
            return true;
        }
        registeredAppId = args.value(0).toString();
        if (holdRegistration)
            m_heldRegistration.push_back(message);
        else
            m_bus.send(message.createReply());
        return true;
    }
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
        if (args.value(0).toString() != remoteDesktop &&
            !(args.value(0).toString() == clipboard && m_offerClipboard))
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
    if (message.interface() == clipboard && m_offerClipboard)
        return handleClipboard(message);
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
        if (clipboardRequests > 0)
            results.insert(QStringLiteral("clipboard_enabled"), grantClipboard);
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
        const int keysym = args.value(2).toInt();
        const bool pressed = args.value(3).toUInt() != 0;
        keysyms.emplace_back(keysym, pressed);
        if (refuseKeysym == keysym) {
            m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                QStringLiteral("refused")));
            return true;
        }
        if (keysym == ctrlL)
            m_ctrlDown = pressed;
        if (pasteOnChord && m_ctrlDown && pressed && keysym == 'v')
            fetch(QStringLiteral("text/plain;charset=utf-8"));
        if (holdKeyReplies)
            m_heldKeys.push_back(message);
        else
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

void FakePortal::deactivate(const QString& shortcutId)
{
    QDBusMessage deactivated =
        QDBusMessage::createSignal(root, globalShortcuts, QStringLiteral("Deactivated"));
    deactivated << QVariant::fromValue(QDBusObjectPath(shortcutsSession)) << shortcutId
                << qulonglong(0) << QVariantMap();
    m_bus.send(deactivated);
}

void FakePortal::answerRegistration()
{
    for (const QDBusMessage& held : std::exchange(m_heldRegistration, {}))
        m_bus.send(held.createReply());
}

void FakePortal::answerKeys()
{
    for (const QDBusMessage& held : std::exchange(m_heldKeys, {}))
        m_bus.send(held.createReply());
}

void FakePortal::ownerChanged(const QStringList& types, bool sessionIsOwner)
{
    QDBusMessage changed =
        QDBusMessage::createSignal(root, clipboard, QStringLiteral("SelectionOwnerChanged"));
    QVariant mimeTypes = types;
    if (mimeTypesInStructure) {
        QDBusArgument wrapped;
        wrapped.beginStructure();
        wrapped << types;
        wrapped.endStructure();
        mimeTypes = QVariant::fromValue(wrapped);
    }
    changed << QVariant::fromValue(QDBusObjectPath(remoteSession))
            << QVariantMap{{QStringLiteral("mime_types"), mimeTypes},
                           {QStringLiteral("session_is_owner"), sessionIsOwner}};
    m_bus.send(changed);
}

void FakePortal::copyByOther(std::vector<std::pair<QString, QByteArray>> formats)
{
    m_otherFormats = std::move(formats);
    QStringList types;
    for (const auto& [type, bytes] : m_otherFormats)
        types << type;
    ownerChanged(types, false);
}

void FakePortal::fetch(const QString& mimeType)
{
    QDBusMessage transfer =
        QDBusMessage::createSignal(root, clipboard, QStringLiteral("SelectionTransfer"));
    transfer << QVariant::fromValue(QDBusObjectPath(remoteSession)) << mimeType << ++m_serial;
    m_bus.send(transfer);
}

bool FakePortal::handleClipboard(const QDBusMessage& message)
{
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (member == QLatin1String("RequestClipboard")) {
        ++clipboardRequests;
        m_bus.send(message.createReply());
        return true;
    }
    if (member == QLatin1String("SetSelection")) {
        const QStringList types = qdbus_cast<QVariantMap>(args.value(1))
                                      .value(QStringLiteral("mime_types"))
                                      .toStringList();
        selections.push_back(types);
        m_bus.send(message.createReply());
        if (!types.isEmpty())
            ownerChanged(types, true);
        return true;
    }
    int fds[2];
    if (member == QLatin1String("SelectionWrite")) {
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        m_fetches.emplace_back(args.value(1).toUInt(), fds[0]);
        m_bus.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))));
        ::close(fds[1]);
        return true;
    }
    if (member == QLatin1String("SelectionWriteDone")) {
        const uint serial = args.value(1).toUInt();
        writesDone.emplace_back(serial, args.value(2).toBool());
        m_bus.send(message.createReply());
        for (auto it = m_fetches.begin(); it != m_fetches.end(); ++it) {
            if (it->first != serial)
                continue;
            QByteArray bytes;
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(it->second, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, n);
            ::close(it->second);
            m_fetches.erase(it);
            pasted << bytes;
            break;
        }
        return true;
    }
    if (member == QLatin1String("SelectionRead")) {
        const QString type = args.value(1).toString();
        if (readsRefusedAsParallel > 0) {
            --readsRefusedAsParallel;
            m_bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"),
                QStringLiteral("Tried to read in parallel")));
            return true;
        }
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        for (const auto& [owned, bytes] : m_otherFormats) {
            if (owned == type) {
                [[maybe_unused]] const auto n = ::write(fds[1], bytes.constData(), bytes.size());
            }
        }
        ::close(fds[1]);
        m_bus.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[0]))));
        ::close(fds[0]);
        return true;
    }
    m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        QStringLiteral("No such method")));
    return true;
}
