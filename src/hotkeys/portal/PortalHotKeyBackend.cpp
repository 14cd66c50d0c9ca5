// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalHotKeyBackend.h"

#include "hotkeys/HotKeysLog.h"
#include "typing/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QTimer>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString idPrefix = QStringLiteral("keyloom-");

// One entry of the portal's a(sa{sv}) shortcut list.
struct PortalShortcut
{
    QString id;
    QVariantMap options;
};
} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}
} // namespace

PortalHotKeyBackend::PortalHotKeyBackend(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

PortalHotKeyBackend::~PortalHotKeyBackend()
{
    if (!m_session.isEmpty())
        m_bus.asyncCall(QDBusMessage::createMethodCall(
            service, m_session, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close")));
}

void PortalHotKeyBackend::installHandler(PressHandler handler)
{
    m_handler = std::move(handler);
}

QString PortalHotKeyBackend::trigger(const Chord& chord)
{
    if (!chord.isSpace() && !chord.digit())
        return {};
    QStringList parts;
    if (chord.has(Chord::control))
        parts << QStringLiteral("CTRL");
    if (chord.has(Chord::alt))
        parts << QStringLiteral("ALT");
    if (chord.has(Chord::shift))
        parts << QStringLiteral("SHIFT");
    if (chord.has(Chord::super))
        parts << QStringLiteral("LOGO");
    parts << chord.keyName();
    return parts.join(QLatin1Char('+'));
}

bool PortalHotKeyBackend::grab(uint32_t id, const Chord& chord)
{
    const QString name = trigger(chord);
    if (name.isEmpty() || m_state == State::unavailable)
        return false;
    m_triggers[id] = name;
    if (!m_bindQueued) {
        m_bindQueued = true;
        QTimer::singleShot(0, this, [this] { bindAll(); });
    }
    return true;
}

void PortalHotKeyBackend::bindAll()
{
    m_bindQueued = false;
    if (m_binding)
        return; // bound once per run; later grabs ride on the first binding
    m_binding = true;
    PortalRequest::whenRegistered(m_bus, this, [this] { createSession(); });
}

void PortalHotKeyBackend::createSession()
{
    QDBusMessage create = QDBusMessage::createMethodCall(service, objectPath, globalShortcuts,
                                                         QStringLiteral("CreateSession"));
    create.setArguments(
        {QVariantMap{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}}});
    PortalRequest::send(m_bus, create, [this](uint code, const QVariantMap& results) {
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (code != 0 || m_session.isEmpty()) {
            qCInfo(lcHotKeys).noquote() << "no GlobalShortcuts portal:"
                                        << results.value(QStringLiteral("error")).toString();
            m_session.clear();
            setState(State::unavailable);
            return;
        }
        m_bus.connect(service, objectPath, globalShortcuts, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        m_bus.connect(service, objectPath, globalShortcuts, QStringLiteral("Deactivated"), this,
                      SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        QList<PortalShortcut> shortcuts;
        for (const auto& [id, name] : m_triggers) {
            const QString description = name.endsWith(QLatin1String("space"))
                                            ? tr("Show the snippet picker")
                                            : tr("Deliver snippet %1").arg(name.right(1));
            shortcuts.append({idPrefix + QString::number(id),
                              {{QStringLiteral("description"), description},
                               {QStringLiteral("preferred_trigger"), name}}});
        }
        QDBusMessage bind = QDBusMessage::createMethodCall(service, objectPath, globalShortcuts,
                                                           QStringLiteral("BindShortcuts"));
        bind.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)),
                           QVariant::fromValue(shortcuts), QString(), QVariantMap()});
        PortalRequest::send(m_bus, bind, [this](uint code, const QVariantMap&) {
            setState(code == 0 ? State::bound : State::refused);
        });
    });
}

void PortalHotKeyBackend::onActivated(const QDBusObjectPath& session, const QString& shortcut,
                                      qulonglong, const QVariantMap&)
{
    if (session.path() != m_session || !shortcut.startsWith(idPrefix) || !m_handler)
        return;
    bool ok = false;
    const uint32_t id = shortcut.mid(idPrefix.size()).toUInt(&ok);
    if (ok && m_triggers.count(id)) {
        m_held = true;
        m_since.start();
        m_handler(id);
    }
}

void PortalHotKeyBackend::onDeactivated(const QDBusObjectPath& session, const QString& shortcut,
                                        qulonglong, const QVariantMap&)
{
    if (session.path() != m_session || !shortcut.startsWith(idPrefix) || !m_held)
        return;
    m_held = false;
    m_since.start();
}

bool PortalHotKeyBackend::keysMayBeHeld() const
{
    if (!m_since.isValid())
        return false;
    return m_held ? m_since.elapsed() < heldLimitMs : m_since.elapsed() < releaseSettleMs;
}

void PortalHotKeyBackend::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

QString PortalHotKeyBackend::status() const
{
    switch (m_state) {
    case State::binding:
        return tr("Asking the desktop for global shortcuts.");
    case State::bound:
        return tr("The hot keys are the desktop's global shortcuts: change them in its keyboard "
                  "settings.");
    case State::refused:
        return tr("The desktop did not bind Keyloom's global shortcuts. Bind \"keyloom deliver "
                  "N\" and \"keyloom pick\" as custom shortcuts in Settings \u2192 Keyboard.");
    case State::unavailable:
        return tr("This desktop has no global shortcuts portal. Bind \"keyloom deliver N\" and "
                  "\"keyloom pick\" as custom shortcuts in Settings \u2192 Keyboard \u2192 "
                  "Keyboard Shortcuts.");
    }
    return {};
}
