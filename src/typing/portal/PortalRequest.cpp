// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalRequest.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
} // namespace

QString PortalRequest::newToken()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("keyloom%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString PortalRequest::handlePath(const QDBusConnection& bus, const QString& kind,
                                  const QString& token)
{
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(kind, sender, token);
}

PortalRequest::PortalRequest(const QDBusConnection& bus, QString path, Done done)
    : m_bus(bus), m_path(std::move(path)), m_done(std::move(done))
{}

void PortalRequest::send(const QDBusConnection& bus, QDBusMessage call, Done done)
{
    const QString token = newToken();
    QList<QVariant> arguments = call.arguments();
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.last().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    if (arguments.isEmpty())
        arguments.append(options);
    else
        arguments.last() = options;
    call.setArguments(arguments);

    auto* request =
        new PortalRequest(bus, handlePath(bus, QStringLiteral("request"), token), std::move(done));
    request->m_bus.connect(portalService, request->m_path, requestInterface,
                           QStringLiteral("Response"), request,
                           SLOT(onResponse(uint, QVariantMap)));
    auto* watcher = new QDBusPendingCallWatcher(request->m_bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request,
            [request](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    request->finish(2, {{QStringLiteral("error"), reply.error().message()}});
                    return;
                }
                // An older portal may pick its own path: listen there as well.
                const QString path = reply.value().path();
                if (path != request->m_path) {
                    request->m_bus.disconnect(portalService, request->m_path, requestInterface,
                                              QStringLiteral("Response"), request,
                                              SLOT(onResponse(uint, QVariantMap)));
                    request->m_path = path;
                    request->m_bus.connect(portalService, path, requestInterface,
                                           QStringLiteral("Response"), request,
                                           SLOT(onResponse(uint, QVariantMap)));
                }
            });
}

void PortalRequest::onResponse(uint code, const QVariantMap& results)
{
    finish(code, results);
}

void PortalRequest::finish(uint code, const QVariantMap& results)
{
    if (m_finished)
        return;
    m_finished = true;
    m_bus.disconnect(portalService, m_path, requestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    // Never from inside send(): the answer is handed on from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, code, results] {
            const Done done = std::move(m_done);
            deleteLater();
            if (done)
                done(code, results);
        },
        Qt::QueuedConnection);
}
