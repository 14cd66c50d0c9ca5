// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A private D-Bus session bus for one test: a dbus-daemon of its own, stopped with the object.
// It starts no services on demand, so a portal installed on the machine never answers in place
// of the test's own.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    bool isUp() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }
    // A new connection to the bus under a name of its own.
    QDBusConnection connect(const QString& name) const;

private:
    QProcess m_daemon;
    QTemporaryDir m_config;
    QString m_address;
    QStringList m_connections;
};

// xdg-desktop-portal as far as Keyloom uses it: RemoteDesktop (CreateSession, SelectDevices,
// Start, NotifyKeyboardKeysym, Session.Close), Clipboard (RequestClipboard, SetSelection,
// SelectionRead, SelectionWrite, SelectionWriteDone and its two signals) and GlobalShortcuts
// (CreateSession, BindShortcuts, Activated, Deactivated). Each request answers with Response
// before the method's own reply, as a fast portal may. The answers are set by the test; what
// the client sent is recorded.
class FakePortal : public QDBusVirtualObject
{
    Q_OBJECT
public:
    explicit FakePortal(QDBusConnection bus, bool offerGlobalShortcuts = false,
                        bool offerClipboard = false);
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
    bool grantClipboard = true;
    // Key events are answered only when the test says so (answerKeys()).
    bool holdKeyReplies = false;
    // A key event the portal refuses.
    std::optional<int> refuseKeysym;
    // A window that pastes: Ctrl+V makes it fetch "text/plain;charset=utf-8".
    bool pasteOnChord = false;
    // The next this many SelectionRead calls are refused as mutter refuses a read while its last
    // read's pipe is still open.
    int readsRefusedAsParallel = 0;
    // SelectionOwnerChanged gives mime_types inside a structure, (as), as GNOME 48 does.
    bool mimeTypesInStructure = false;
    // org.freedesktop.host.portal.Registry (xdg-desktop-portal 1.19+); its answer to Register
    // can be held back until answerRegistration().
    bool offerRegistry = false;
    bool holdRegistration = false;

    // What the client sent.
    QStringList calls; // every method, in order
    QString registeredAppId;
    std::vector<QVariantMap> selectOptions;
    std::vector<std::pair<int, bool>> keysyms;
    QStringList closedSessions;
    QStringList boundShortcuts; // "id=trigger"
    QString remoteSession;
    QString shortcutsSession;
    int clipboardRequests = 0;
    std::vector<QStringList> selections; // mime types of each SetSelection (empty: unset)
    std::vector<std::pair<uint, bool>> writesDone;
    QList<QByteArray> pasted; // what each fetch read

    // The portal ends the remote desktop session on its own.
    void closeRemoteSession();
    // The desktop reports a press of a bound shortcut, and its release.
    void activate(const QString& shortcutId);
    void deactivate(const QString& shortcutId);

    // Answers a Register held back.
    void answerRegistration();
    // Answers the key events held back so far, in the order they came.
    void answerKeys();
    qsizetype heldKeyReplies() const { return qsizetype(m_heldKeys.size()); }
    // Another program copies `formats` (the session no longer owns the clipboard).
    void copyByOther(std::vector<std::pair<QString, QByteArray>> formats);
    // A window fetches `mimeType` from the session's selection; what it read lands in pasted.
    void fetch(const QString& mimeType);

private:
    void respond(const QDBusMessage& call, const QString& token, uint code,
                 const QVariantMap& results);
    bool handleClipboard(const QDBusMessage& message);
    void ownerChanged(const QStringList& types, bool sessionIsOwner);

    QDBusConnection m_bus;
    bool m_offerGlobalShortcuts;
    bool m_offerClipboard;
    int m_sessions = 0;
    std::vector<QDBusMessage> m_heldKeys;
    std::vector<QDBusMessage> m_heldRegistration;
    bool m_ctrlDown = false;
    std::vector<std::pair<QString, QByteArray>> m_otherFormats;
    uint m_serial = 0;
    std::vector<std::pair<uint, int>> m_fetches; // serial -> read end
};
