// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "MutterRemoteDesktop.h"

#include "typing/TypingLog.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString managerPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
} // namespace

MutterRemoteDesktop::MutterRemoteDesktop(QDBusConnection bus, QObject* parent)
    : RemoteDesktopSession(parent), m_bus(std::move(bus))
{}

MutterRemoteDesktop::~MutterRemoteDesktop()
{
    stop();
}

void MutterRemoteDesktop::start()
{
    if (state() == State::pending || state() == State::started)
        return;
    const unsigned generation = ++m_generation;
    setState(State::pending);
    auto fail = [this](const QDBusError& error) {
        qCWarning(lcTyping).noquote() << "mutter RemoteDesktop:" << error.message();
        setState(State::failed,
                 QCoreApplication::translate("MutterRemoteDesktop",
                                             "Keyloom cannot type: mutter's remote desktop "
                                             "service did not start a session."));
    };
    auto* create = new QDBusPendingCallWatcher(
        m_bus.asyncCall(QDBusMessage::createMethodCall(
            service, managerPath, QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
            QStringLiteral("CreateSession"))),
        this);
    connect(create, &QDBusPendingCallWatcher::finished, this,
            [this, generation, fail](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (generation != m_generation)
                    return;
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError())
                    return fail(reply.error());
                m_session = reply.value().path();
                m_bus.connect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                              SLOT(onClosed()));
                auto* start = new QDBusPendingCallWatcher(
                    m_bus.asyncCall(QDBusMessage::createMethodCall(
                        service, m_session, sessionInterface, QStringLiteral("Start"))),
                    this);
                connect(start, &QDBusPendingCallWatcher::finished, this,
                        [this, generation, fail](QDBusPendingCallWatcher* started) {
                            started->deleteLater();
                            if (generation != m_generation)
                                return;
                            if (started->isError())
                                return fail(started->error());
                            setState(State::started);
                        });
            });
}

void MutterRemoteDesktop::stop()
{
    ++m_generation;
    flushKeysNow();
    if (!m_session.isEmpty()) {
        m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onClosed()));
        m_bus.asyncCall(QDBusMessage::createMethodCall(service, m_session, sessionInterface,
                                                       QStringLiteral("Stop")));
        m_session.clear();
    }
    setState(State::idle);
}

void MutterRemoteDesktop::onClosed()
{
    m_bus.disconnect(service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onClosed()));
    m_session.clear();
    ++m_generation;
    setState(State::closed);
}

QDBusMessage MutterRemoteDesktop::keysymCall(KeyEvent event) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, m_session, sessionInterface,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    call.setArguments(
        {QVariant::fromValue(uint(event.keysym)), QVariant::fromValue(event.pressed)});
    return call;
}

void MutterRemoteDesktop::sendKeysym(KeyEvent event, Acknowledged done)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(keysymCall(event)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* reply) {
                reply->deleteLater();
                done(!reply->isError(), reply->error().message());
            });
}

bool MutterRemoteDesktop::sendKeysymNow(KeyEvent event, std::chrono::milliseconds timeout)
{
    if (m_session.isEmpty())
        return false;
    return m_bus.call(keysymCall(event), QDBus::Block, int(timeout.count())).type() ==
           QDBusMessage::ReplyMessage;
}

void MutterRemoteDesktop::keysLost(const QString& error)
{
    qCWarning(lcTyping).noquote() << "mutter RemoteDesktop refused a key:" << error;
    stop();
    setState(State::failed, error);
}
