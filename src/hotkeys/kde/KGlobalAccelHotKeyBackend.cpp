// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KGlobalAccelHotKeyBackend.h"

#include "hotkeys/HotKeysLog.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

#include <algorithm>
#include <optional>

namespace {
const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString servicePath = QStringLiteral("/kglobalaccel");
const QString serviceInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString doRegister = QStringLiteral("doRegister");
const QString setShortcut = QStringLiteral("setShortcut");
const QString getComponent = QStringLiteral("getComponent");
const QString serviceUnknown = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
constexpr int callTimeoutMs = 3000;

// The service's setShortcut flags.
constexpr uint isDefault = 1;
constexpr uint setPresent = 2;

// Qt's key code bits (Qt::CTRL, Qt::ALT, Qt::SHIFT, Qt::META), as the service stores shortcuts.
constexpr int qtShift = 0x02000000;
constexpr int qtControl = 0x04000000;
constexpr int qtAlt = 0x08000000;
constexpr int qtMeta = 0x10000000;

QList<int> keysOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<int>>(reply.arguments().constFirst());
}

// Whether the service's answer names a key (an empty list, or only 0: none).
bool hasKey(const QList<int>& keys)
{
    return std::any_of(keys.begin(), keys.end(), [](int k) { return k != 0; });
}

QString friendlyName(const QString& action)
{
    if (action == QLatin1String("pick"))
        return QCoreApplication::translate("KGlobalAccelHotKeyBackend", "Show the snippet picker");
    return QCoreApplication::translate("KGlobalAccelHotKeyBackend", "Type snippet %1")
        .arg(action.mid(5));
}
} // namespace

KGlobalAccelHotKeyBackend::KGlobalAccelHotKeyBackend(QDBusConnection bus, QString unavailableStatus)
    : m_bus(std::move(bus)), m_unavailableStatus(std::move(unavailableStatus)),
      m_calls(std::make_unique<QObject>())
{
    qDBusRegisterMetaType<QList<int>>();
}

KGlobalAccelHotKeyBackend::~KGlobalAccelHotKeyBackend()
{
    deactivate();
    // Dropping the calls still out drops the registration waiting on them, unresumed.
    m_calls.reset();
}

QStringList KGlobalAccelHotKeyBackend::actionId(const QString& name) const
{
    // Component and action, each by its unique and its friendly name.
    return {QLatin1String(component), name, QStringLiteral("Keyloom"), friendlyName(name)};
}

void KGlobalAccelHotKeyBackend::installHandler(PressHandler handler)
{
    m_handler = std::move(handler);
}

QString KGlobalAccelHotKeyBackend::actionName(const Chord& chord)
{
    if (chord.isSpace())
        return QStringLiteral("pick");
    if (chord.digit())
        return QStringLiteral("type-%1").arg(chord.digit());
    return {};
}

int KGlobalAccelHotKeyBackend::qtKey(const Chord& chord)
{
    // Qt's key codes of Space and the digits are their characters.
    int key = chord.key;
    if (chord.has(Chord::control))
        key |= qtControl;
    if (chord.has(Chord::alt))
        key |= qtAlt;
    if (chord.has(Chord::shift))
        key |= qtShift;
    if (chord.has(Chord::super))
        key |= qtMeta;
    return key;
}

void KGlobalAccelHotKeyBackend::grab(uint32_t id, const Chord& chord, Answer answer)
{
    const QString name = actionName(chord);
    if (name.isEmpty() || m_released) {
        answer(false);
        return;
    }
    m_queue.push_back({id, name, qtKey(chord), std::move(answer)});
    if (!m_registering) {
        m_registering = true;
        registerQueued().start();
    }
}

MainLoopTask::Wait KGlobalAccelHotKeyBackend::call(const QString& method,
                                                   const QVariantList& arguments,
                                                   QDBusMessage& reply)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, servicePath, serviceInterface, method);
    message.setArguments(arguments);
    return MainLoopTask::Wait([this, message, &reply](MainLoopTask::Done done) {
        // Owned by m_calls: when the backend goes first, the wait is dropped with the watcher.
        auto* watcher =
            new QDBusPendingCallWatcher(m_bus.asyncCall(message, callTimeoutMs), m_calls.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [watcher, &reply, done] {
                             reply = watcher->reply();
                             watcher->deleteLater();
                             done();
                         });
    });
}

MainLoopTask KGlobalAccelHotKeyBackend::registerQueued()
{
    // One chord after another, so the service sees them in the registry's order.
    while (!m_queue.empty()) {
        Request request = std::move(m_queue.front());
        m_queue.pop_front();
        bool granted = false;
        if (!m_unavailable && !m_released)
            co_await registerAction(request, granted);
        if (!m_released)
            request.answer(granted);
    }
    m_registering = false;
}

MainLoopTask KGlobalAccelHotKeyBackend::registerAction(const Request& request, bool& granted)
{
    // (GCC 12 cannot keep an array across a suspension: no braced lists in a co_await, no
    // logging, no string literals in here.)
    const QStringList action = actionId(request.name);
    QVariantList arguments;
    arguments << action;
    QDBusMessage reply;
    co_await call(doRegister, arguments, reply);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        refuse(request.name, reply);
        co_return;
    }
    if (m_released)
        co_return; // registered, but without a key it takes nothing from anyone
    QList<int> key;
    key << request.key;
    arguments << QVariant::fromValue(key) << isDefault;
    co_await call(setShortcut, arguments, reply);
    if (m_released)
        co_return;
    // Without NoAutoloading the service keeps a shortcut the user chose and answers with it;
    // an empty answer means another program holds the chord (or the user cleared it).
    arguments.last() = setPresent;
    co_await call(setShortcut, arguments, reply);
    const QList<int> active = keysOf(reply);
    m_ids[request.name] = request.id;
    if (m_released) {
        // Released while this one was on its way: it is active in the service now.
        sendReleases();
        co_return;
    }
    if (!m_connected) {
        QDBusMessage path;
        arguments.clear();
        arguments << QString::fromLatin1(component);
        co_await call(getComponent, arguments, path);
        if (m_released)
            co_return; // (the release took this action along)
        connectSignals(path);
    }
    if (!hasKey(active)) {
        refuse(request.name, QDBusMessage());
        co_return;
    }
    granted = true;
}

void KGlobalAccelHotKeyBackend::refuse(const QString& name, const QDBusMessage& error)
{
    if (error.type() == QDBusMessage::InvalidMessage) {
        qCInfo(lcHotKeys).noquote() << "kglobalaccel gave no shortcut to" << name;
        m_refused << name;
    } else if (error.errorName() == serviceUnknown) {
        qCInfo(lcHotKeys) << "no kglobalaccel service on the session bus";
        m_unavailable = true;
    } else {
        qCWarning(lcHotKeys).noquote()
            << "kglobalaccel refused the action" << name << error.errorMessage();
        m_refused << name;
    }
}

void KGlobalAccelHotKeyBackend::connectSignals(const QDBusMessage& componentReply)
{
    const QString componentPath =
        componentReply.type() == QDBusMessage::ReplyMessage && !componentReply.arguments().isEmpty()
            ? qdbus_cast<QDBusObjectPath>(componentReply.arguments().constFirst()).path()
            : QStringLiteral("/component/") + QLatin1String(component);
    // From any sender: naming the service would make Qt look up its owner, a blocking call.
    // Only the service emits these, and each names its component.
    m_connected = m_bus.connect(QString(), componentPath, componentInterface,
                                QStringLiteral("globalShortcutPressed"), this,
                                SLOT(onPressed(QString, QString, qlonglong)));
    m_bus.connect(QString(), componentPath, componentInterface,
                  QStringLiteral("globalShortcutReleased"), this,
                  SLOT(onReleased(QString, QString, qlonglong)));
}

void KGlobalAccelHotKeyBackend::onPressed(const QString& componentName, const QString& action,
                                          qlonglong timestamp)
{
    Q_UNUSED(timestamp);
    if (componentName != QLatin1String(component) || !m_handler)
        return;
    if (const auto it = m_ids.find(action); it != m_ids.end()) {
        m_held = true;
        m_since.start();
        m_handler(it->second);
    }
}

void KGlobalAccelHotKeyBackend::onReleased(const QString& componentName, const QString& action,
                                           qlonglong timestamp)
{
    Q_UNUSED(timestamp);
    if (componentName != QLatin1String(component) || !m_ids.contains(action))
        return;
    m_held = false;
    m_since.start();
}

bool KGlobalAccelHotKeyBackend::keysMayBeHeld() const
{
    if (!m_since.isValid())
        return false;
    return m_held ? m_since.elapsed() < heldLimitMs : m_since.elapsed() < releaseSettleMs;
}

std::optional<QDBusPendingCall> KGlobalAccelHotKeyBackend::sendReleases()
{
    m_released = true;
    m_queue.clear();
    // All at once; the service answers in order, so the last answer covers them all.
    std::optional<QDBusPendingCall> last;
    for (const auto& [name, id] : m_ids) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, servicePath, serviceInterface, QStringLiteral("setInactive"));
        message.setArguments({actionId(name)});
        last = m_bus.asyncCall(message, releaseWaitMs);
    }
    m_ids.clear();
    return last;
}

void KGlobalAccelHotKeyBackend::release(std::function<void()> done)
{
    const std::optional<QDBusPendingCall> last = sendReleases();
    if (!last) {
        done();
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(*last, m_calls.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done();
                     });
}

void KGlobalAccelHotKeyBackend::deactivate()
{
    if (std::optional<QDBusPendingCall> last = sendReleases())
        last->waitForFinished();
}

QString KGlobalAccelHotKeyBackend::status() const
{
    if (m_unavailable)
        return m_unavailableStatus;
    QString text = QCoreApplication::translate(
        "KGlobalAccelHotKeyBackend",
        "Hot keys are KDE global shortcuts: change them in System Settings \u2192 Shortcuts \u2192 "
        "Keyloom.");
    if (!m_refused.isEmpty())
        text += QLatin1Char(' ') +
                QCoreApplication::translate("KGlobalAccelHotKeyBackend",
                                            "Some have no key there now (another program holds "
                                            "the chord, or it was cleared): set them in System "
                                            "Settings.");
    return text;
}
