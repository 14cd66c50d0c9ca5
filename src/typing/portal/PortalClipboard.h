// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TextPasteboard.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class PortalRemoteDesktop;

// The clipboard a paste borrows on GNOME: the Clipboard portal on the RemoteDesktop session
// (org.freedesktop.portal.Clipboard: SetSelection, SelectionTransfer answered through
// SelectionWrite/SelectionWriteDone, SelectionRead, SelectionOwnerChanged). Where the session
// has no clipboard (the portal lacks the interface, or it was not granted) every save and put
// fails with gnomeClipboardProblem().
//
// save() reads every format the owner offers, one after another, up to 64 MB in all; the
// selection is served from memory, the snippet marked secret. isBusy() holds while a
// SetSelection has not been answered: a paste chord sent before would paste the old contents.
// Main thread only.
class PortalClipboard : public QObject, public TextPasteboard
{
    Q_OBJECT
public:
    using Formats = std::vector<std::pair<QString, QByteArray>>;
    static constexpr qsizetype saveLimit = 64 * 1024 * 1024;
    static constexpr int saveTimeoutMs = 5000;

    explicit PortalClipboard(std::shared_ptr<PortalRemoteDesktop> session,
                             QObject* parent = nullptr);
    ~PortalClipboard() override;

    bool isAvailable() const;
    bool isBusy() const { return m_pendingSets > 0; }

    void save(std::function<void(SavedClipboard)> done) override;
    PostFailure put(const QString& text, std::function<void()> fetched, bool alsoPrimary) override;
    bool restore(const ClipboardContents& saved) override;

private slots:
    void onOwnerChanged(const QDBusMessage& message);
    void onTransfer(const QDBusMessage& message);

private:
    struct Read;
    void serve(Formats formats, std::function<void()> fetched);
    void readNext(std::shared_ptr<Read> read);
    void finishRead(const std::shared_ptr<Read>& read, const QString& failure);
    void answerTransfer(const QString& mimeType, uint serial);

    std::shared_ptr<PortalRemoteDesktop> m_session;
    QDBusConnection m_bus;
    // The owner's formats as the portal last told them, for the session they came with.
    QString m_ownerSession;
    QStringList m_ownerTypes;
    bool m_ownerKnown = false;
    // What we serve while the selection is ours.
    Formats m_served;
    std::function<void()> m_fetched;
    bool m_serving = false;
    bool m_awaitingOwnership = false;
    int m_pendingSets = 0;
};
