// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalRequest.h"

#include "typing/TypingLog.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal answers at once, or starts on demand first: this is long enough for that.
constexpr int registerTimeoutMs = 10000;

// A registration asked for on one connection, and who waits for its answer.
struct Registration
{
    bool answered = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

// Per connection name; main thread only.
std::map<QString, Registration>& registrations()
{
    static std::map<QString, Registration> all;
    return all;
}

void runFromEventLoop(QObject* context, std::function<void()> done)
{
    if (context)
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
}
} // namespace

void PortalRequest::registerApplication(const QDBusConnection& bus, const QString& appId)
{
    if (appId.isEmpty() || registrations().count(bus.name()))
        return;
    registrations()[bus.name()];
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call.setArguments({appId, QVariantMap()});
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call, registerTimeoutMs), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                     [name = bus.name(), appId](QDBusPendingCallWatcher* reply) {
                         reply->deleteLater();
                         if (reply->isError())
                             qCInfo(lcTyping).noquote() << "the portal did not register" << appId
                                                        << "by name:" << reply->error().message();
                         Registration& registration = registrations()[name];
                         registration.answered = true;
                         for (auto& [context, done] : std::exchange(registration.waiting, {}))
                             runFromEventLoop(context, std::move(done));
                     });
}

void PortalRequest::whenRegistered(const QDBusConnection& bus, QObject* context,
                                   std::function<void()> done)
{
    const auto it = registrations().find(bus.name());
    if (it == registrations().end() || it->second.answered) {
        runFromEventLoop(context, std::move(done));
        return;
    }
    it->second.waiting.emplace_back(context, std::move(done));
}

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
