// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KdeKeyboardLayout.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace {
const QString service = QStringLiteral("org.kde.keyboard");
const QString path = QStringLiteral("/Layouts");
const QString interface = QStringLiteral("org.kde.KeyboardLayouts");
} // namespace

KdeKeyboardLayout::KdeKeyboardLayout(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(service, path, interface, QStringLiteral("layoutChanged"), this,
                SLOT(onLayoutChanged(uint)));
    // The service comes (and goes) when the user configures a second layout.
    auto* watcher = new QDBusServiceWatcher(service, bus,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &KdeKeyboardLayout::ask);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { onLayoutChanged(0); });
    ask();
}

void KdeKeyboardLayout::ask()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("getLayout"));
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                // No service: a single layout.
                onLayoutChanged(reply.isValid() ? reply.value() : 0);
            });
}

void KdeKeyboardLayout::onLayoutChanged(uint index)
{
    const bool differs = index != m_current;
    m_current = index;
    m_known = true;
    if (differs)
        emit changed();
}
