// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TextPasteboard.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMimeData;
class X11Connection;

// The CLIPBOARD selection for pastes. The user's contents are read in every format the owner
// offers on a thread of its own with its own X connection (a slow or hung owner never stalls the
// main thread) and put back through QClipboard, so after a paste the clipboard offers what it
// offered before. Main thread only; needs a QGuiApplication on xcb.
class ClipboardPasteboard : public TextPasteboard
{
public:
    // `connection` names the display whose clipboard is read (nullptr: $DISPLAY).
    explicit ClipboardPasteboard(std::shared_ptr<X11Connection> connection = nullptr);
    ~ClipboardPasteboard() override;

    void save(std::function<void(SavedClipboard)> done) override;
    PostFailure put(const QString& text, std::function<void()> fetched, bool alsoPrimary) override;
    bool restore(const ClipboardContents& saved) override;

    // More than this is not kept (and so not pasted over).
    static constexpr qint64 sizeLimit = 64 * 1024 * 1024;
    static constexpr int saveTimeoutMs = 3000;

private:
    struct Channel;
    class RequestorWatch;
    std::shared_ptr<X11Connection> m_x11;
    std::shared_ptr<Channel> m_channel;
    std::shared_ptr<RequestorWatch> m_requestors;
    QPointer<QMimeData> m_putClipboard;
    QPointer<QMimeData> m_putPrimary;
};

// Reads every format of the CLIPBOARD selection of `displayName`, blocking, within `timeoutMs`.
// Exposed for tests.
SavedClipboard readClipboard(const QByteArray& displayName, int timeoutMs, qint64 sizeLimit);
