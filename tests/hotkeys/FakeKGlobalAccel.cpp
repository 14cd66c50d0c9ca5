// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FakeKGlobalAccel.h"

#include <QDBusMetaType>
#include <QMutexLocker>
#include <QUuid>

namespace {
const QString componentPath = QStringLiteral("/component/keyloom");
constexpr uint setPresent = 2;
} // namespace

// The component's object, which only sends signals.
class FakeComponent : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kglobalaccel.Component")
signals:
    void globalShortcutPressed(const QString& componentUnique, const QString& actionUnique,
                               qlonglong timestamp);
    void globalShortcutReleased(const QString& componentUnique, const QString& actionUnique,
                                qlonglong timestamp);
};

class FakeKGlobalAccel::Service : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")
public:
    explicit Service(QString address) : m_address(std::move(address)) {}

    // In the service's thread.
    void serve()
    {
        qDBusRegisterMetaType<QList<int>>();
        m_bus = QDBusConnection::connectToBus(m_address, QStringLiteral("kglobalaccel") +
                                                             QUuid::createUuid().toString());
        m_component = new FakeComponent;
        m_component->setParent(this);
        m_bus.registerObject(QStringLiteral("/kglobalaccel"), this,
                             QDBusConnection::ExportAllSlots);
        m_bus.registerObject(componentPath, m_component, QDBusConnection::ExportAllSignals);
        m_bus.registerService(QStringLiteral("org.kde.kglobalaccel"));
    }
    void stop()
    {
        m_bus.unregisterService(QStringLiteral("org.kde.kglobalaccel"));
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    mutable QMutex mutex;
    QSet<int> taken;
    bool hold = false;
    QList<QDBusMessage> held;
    QStringList calls;

    void sendHeld(bool keepHolding)
    {
        QList<QDBusMessage> replies;
        {
            QMutexLocker lock(&mutex);
            hold = keepHolding;
            replies = std::exchange(held, {});
        }
        for (const QDBusMessage& reply : replies)
            m_bus.send(reply);
    }
    void emitPress(const QString& action, bool down)
    {
        if (down)
            emit m_component->globalShortcutPressed(QStringLiteral("keyloom"), action, 0);
        else
            emit m_component->globalShortcutReleased(QStringLiteral("keyloom"), action, 0);
    }

public slots:
    void doRegister(const QStringList& actionId, const QDBusMessage& message)
    {
        answer(message, QStringLiteral("doRegister ") + actionId.value(1), {});
    }
    QList<int> setShortcut(const QStringList& actionId, const QList<int>& keys, uint flags,
                           const QDBusMessage& message)
    {
        QList<int> given = keys;
        {
            QMutexLocker lock(&mutex);
            if ((flags & setPresent) && !keys.isEmpty() && taken.contains(keys.first()))
                given = {0};
        }
        answer(message,
               QStringLiteral("setShortcut %1 %2 %3")
                   .arg(actionId.value(1))
                   .arg(keys.value(0))
                   .arg((flags & setPresent) ? "present" : "default"),
               {QVariant::fromValue(given)});
        return given;
    }
    QDBusObjectPath getComponent(const QString& name, const QDBusMessage& message)
    {
        answer(message, QStringLiteral("getComponent ") + name,
               {QVariant::fromValue(QDBusObjectPath(componentPath))});
        return QDBusObjectPath(componentPath);
    }
    void setInactive(const QStringList& actionId, const QDBusMessage& message)
    {
        answer(message, QStringLiteral("setInactive ") + actionId.value(1), {});
    }

private:
    // Records the call and replies now, or later while replies are held.
    void answer(const QDBusMessage& message, const QString& call, const QVariantList& values)
    {
        message.setDelayedReply(true);
        const QDBusMessage reply = message.createReply(values);
        {
            QMutexLocker lock(&mutex);
            calls << call;
            if (hold) {
                held << reply;
                return;
            }
        }
        m_bus.send(reply);
    }

    QString m_address;
    QDBusConnection m_bus{QString()};
    FakeComponent* m_component = nullptr;
};

FakeKGlobalAccel::FakeKGlobalAccel(const QString& address)
{
    m_service = new Service(address);
    m_service->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_service, [this] { m_service->serve(); }, Qt::BlockingQueuedConnection);
}

FakeKGlobalAccel::~FakeKGlobalAccel()
{
    QMetaObject::invokeMethod(
        m_service, [this] { m_service->stop(); }, Qt::BlockingQueuedConnection);
    m_service->deleteLater(); // in its thread, as it finishes
    m_thread.quit();
    m_thread.wait();
}

void FakeKGlobalAccel::takeKey(int qtKey)
{
    QMutexLocker lock(&m_service->mutex);
    m_service->taken.insert(qtKey);
}

void FakeKGlobalAccel::holdReplies()
{
    QMutexLocker lock(&m_service->mutex);
    m_service->hold = true;
}

void FakeKGlobalAccel::answerHeld()
{
    QMetaObject::invokeMethod(
        m_service, [this] { m_service->sendHeld(true); }, Qt::BlockingQueuedConnection);
}

void FakeKGlobalAccel::releaseReplies()
{
    QMetaObject::invokeMethod(
        m_service, [this] { m_service->sendHeld(false); }, Qt::BlockingQueuedConnection);
}

QStringList FakeKGlobalAccel::calls() const
{
    QMutexLocker lock(&m_service->mutex);
    return m_service->calls;
}

void FakeKGlobalAccel::press(const QString& action)
{
    QMetaObject::invokeMethod(
        m_service, [this, action] { m_service->emitPress(action, true); },
        Qt::BlockingQueuedConnection);
}

void FakeKGlobalAccel::release(const QString& action)
{
    QMetaObject::invokeMethod(
        m_service, [this, action] { m_service->emitPress(action, false); },
        Qt::BlockingQueuedConnection);
}

#include "FakeKGlobalAccel.moc"
