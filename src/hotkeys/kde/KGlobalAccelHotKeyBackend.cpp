// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KGlobalAccelHotKeyBackend.h"

#include "hotkeys/HotKeysLog.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <algorithm>

namespace {
const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString servicePath = QStringLiteral("/kglobalaccel");
const QString serviceInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
constexpr int callTimeoutMs = 3000;

// The service's setShortcut flags.
constexpr uint isDefault = 1;
constexpr uint setPresent = 2;

// Qt's key code bits (Qt::CTRL, Qt::ALT, Qt::SHIFT, Qt::META), as the service stores shortcuts.
constexpr int qtShift = 0x02000000;
constexpr int qtControl = 0x04000000;
constexpr int qtAlt = 0x08000000;
constexpr int qtMeta = 0x10000000;

QDBusMessage call(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, servicePath, serviceInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
}

QList<int> keysOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<int>>(reply.arguments().constFirst());
}

QString friendlyName(const QString& action)
{
    if (action == QLatin1String("pick"))
        return QCoreApplication::translate("KGlobalAccelHotKeyBackend", "Show the snippet picker");
    return QCoreApplication::translate("KGlobalAccelHotKeyBackend", "Type snippet %1")
        .arg(action.mid(5));
}
} // namespace

std::unique_ptr<KGlobalAccelHotKeyBackend> KGlobalAccelHotKeyBackend::create()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return nullptr;
    const bool present = bus.interface()->isServiceRegistered(service).value() ||
                         bus.interface()->activatableServiceNames().value().contains(service);
    if (!present)
        return nullptr;
    return std::unique_ptr<KGlobalAccelHotKeyBackend>(new KGlobalAccelHotKeyBackend());
}

KGlobalAccelHotKeyBackend::KGlobalAccelHotKeyBackend()
{
    qDBusRegisterMetaType<QList<int>>();
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &KGlobalAccelHotKeyBackend::deactivate);
}

KGlobalAccelHotKeyBackend::~KGlobalAccelHotKeyBackend()
{
    deactivate();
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

bool KGlobalAccelHotKeyBackend::grab(uint32_t id, const Chord& chord)
{
    const QString name = actionName(chord);
    const int key = qtKey(chord);
    if (name.isEmpty())
        return false;
    const QStringList action = actionId(name);
    const QDBusMessage registered = call(QStringLiteral("doRegister"), {action});
    if (registered.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcHotKeys).noquote()
            << "kglobalaccel refused the action" << name << registered.errorMessage();
        m_refused << name;
        return false;
    }
    const QVariant keys = QVariant::fromValue(QList<int>{key});
    call(QStringLiteral("setShortcut"), {action, keys, isDefault});
    // Without NoAutoloading the service keeps a shortcut the user chose and answers with it;
    // an empty answer means another program holds the chord (or the user cleared it).
    const QList<int> active =
        keysOf(call(QStringLiteral("setShortcut"), {action, keys, setPresent}));
    if (!m_connected) {
        const QDBusMessage path = call(QStringLiteral("getComponent"), {QLatin1String(component)});
        const QString componentPath =
            path.type() == QDBusMessage::ReplyMessage && !path.arguments().isEmpty()
                ? qdbus_cast<QDBusObjectPath>(path.arguments().constFirst()).path()
                : QStringLiteral("/component/") + QLatin1String(component);
        m_connected = QDBusConnection::sessionBus().connect(
            service, componentPath, componentInterface, QStringLiteral("globalShortcutPressed"),
            this, SLOT(onPressed(QString, QString, qlonglong)));
        QDBusConnection::sessionBus().connect(service, componentPath, componentInterface,
                                              QStringLiteral("globalShortcutReleased"), this,
                                              SLOT(onReleased(QString, QString, qlonglong)));
    }
    m_ids[name] = id;
    if (active.isEmpty() ||
        std::all_of(active.begin(), active.end(), [](int k) { return k == 0; })) {
        qCInfo(lcHotKeys).noquote() << "kglobalaccel gave no shortcut to" << name;
        m_refused << name;
        return false;
    }
    return true;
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

void KGlobalAccelHotKeyBackend::deactivate()
{
    if (m_ids.empty())
        return;
    for (const auto& [name, id] : m_ids) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, servicePath, serviceInterface, QStringLiteral("setInactive"));
        message.setArguments({actionId(name)});
        QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
    }
    m_ids.clear();
}

QString KGlobalAccelHotKeyBackend::status() const
{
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
