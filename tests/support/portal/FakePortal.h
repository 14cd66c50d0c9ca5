// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A private D-Bus session bus for one test: a dbus-daemon of its own, stopped with the object.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    bool isUp() const { return !m_address.isEmpty(); }
    // A new connection to the bus under a name of its own.
    QDBusConnection connect(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// xdg-desktop-portal as far as Keyloom uses it: RemoteDesktop (CreateSession, SelectDevices,
// Start, NotifyKeyboardKeysym, Session.Close) and GlobalShortcuts (CreateSession, BindShortcuts,
// Activated). Each request answers with Response before the method's own reply, as a fast
// portal may. The answers are set by the test; what the client sent is recorded.
class FakePortal : public QDBusVirtualObject
{
    Q_OBJECT
public:
    explicit FakePortal(QDBusConnection bus, bool offerGlobalShortcuts = false);
    ~FakePortal() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Answers: the Response code of each step (0 granted, 1 cancelled, 2 other).
    uint version = 2;
    uint createCode = 0;
    uint selectCode = 0;
    uint startCode = 0;
    uint grantedDevices = 1;
    QString tokenToGive; // restore_token in Start's results; empty: none
    uint bindCode = 0;

    // What the client sent.
    std::vector<QVariantMap> selectOptions;
    std::vector<std::pair<int, bool>> keysyms;
    QStringList closedSessions;
    QStringList boundShortcuts; // "id=trigger"
    QString remoteSession;
    QString shortcutsSession;

    // The portal ends the remote desktop session on its own.
    void closeRemoteSession();
    // The desktop reports a press of a bound shortcut.
    void activate(const QString& shortcutId);

private:
    void respond(const QDBusMessage& call, const QString& token, uint code,
                 const QVariantMap& results);

    QDBusConnection m_bus;
    bool m_offerGlobalShortcuts;
    int m_sessions = 0;
};
