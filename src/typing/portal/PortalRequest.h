// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// One call of an xdg-desktop-portal method that answers through a Request object: the answer
// arrives later as org.freedesktop.portal.Request.Response(u code, a{sv} results). The Response
// signal is subscribed before the call goes out (its path is predictable from our unique name
// and the handle token), so a fast answer is never missed. Deletes itself after `done`.
// Codes: 0 granted, 1 cancelled by the user, 2 ended otherwise; a failed call reports code 2
// with the D-Bus error text under "error".
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(uint code, const QVariantMap& results)>;

    // Sends `call` (its last argument must be the options map; "handle_token" is added) and runs
    // `done` once, on the main thread, never from inside this call.
    static void send(const QDBusConnection& bus, QDBusMessage call, Done done);

    // Tells xdg-desktop-portal (1.19 and later: org.freedesktop.host.portal.Registry) that the
    // program on `bus` is the one whose desktop file is `appId`.desktop. Without it a program
    // that is not sandboxed has no name there: GNOME's dialogs cannot say who asks, and GNOME 48
    // binds no global shortcuts for it. It must come before any other portal call on `bus`:
    // those wait for it in whenRegistered(). An older portal, or no such desktop file, leaves
    // the program nameless and nothing else changes.
    static void registerApplication(const QDBusConnection& bus, const QString& appId);
    // Runs `done` from the event loop (unless `context` is gone by then) once the registration
    // on `bus` has been answered, or at once when none was asked for.
    static void whenRegistered(const QDBusConnection& bus, QObject* context,
                               std::function<void()> done);

    // A token unique within this process, usable in object paths.
    static QString newToken();
    // The object path the portal gives a request or session with this token.
    static QString handlePath(const QDBusConnection& bus, const QString& kind,
                              const QString& token);

private slots:
    void onResponse(uint code, const QVariantMap& results);

private:
    PortalRequest(const QDBusConnection& bus, QString path, Done done);
    void finish(uint code, const QVariantMap& results);

    QDBusConnection m_bus;
    QString m_path;
    Done m_done;
    bool m_finished = false;
};
