// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TextPasteboard.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

// A clipboard of formats that a test presets, fails or "fetches" from like a receiver. Saves
// end from the event loop; puts and restores are recorded.
class FakePasteboard : public TextPasteboard
{
public:
    void save(std::function<void(SavedClipboard)> done) override
    {
        ++m_saves;
        SavedClipboard saved = m_saveFailure.isEmpty()
                                   ? SavedClipboard{m_contents, {}}
                                   : SavedClipboard{std::nullopt, m_saveFailure};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), saved = std::move(saved)] { done(saved); },
            Qt::QueuedConnection);
    }
    PostFailure put(const QString& text, std::function<void()> fetched, bool alsoPrimary) override
    {
        m_contents = ClipboardContents{{{QStringLiteral("text/plain"), text.toUtf8()},
                                        {QStringLiteral("x-kde-passwordManagerHint"), "secret"}}};
        m_fetched = std::move(fetched);
        m_ours = true;
        m_puts.push_back(text);
        m_primaryPuts += alsoPrimary;
        return std::nullopt;
    }
    bool restore(const ClipboardContents& saved) override
    {
        ++m_restores;
        m_fetched = nullptr;
        if (!std::exchange(m_ours, false))
            return false;
        m_contents = saved;
        return true;
    }

    // What the user had copied before (not a write of ours).
    void preset(ClipboardContents contents) { m_contents = std::move(contents); }
    void presetText(const QString& text)
    {
        preset(ClipboardContents{{{QStringLiteral("text/plain"), text.toUtf8()}}});
    }
    // Another program copies something: the clipboard is no longer ours.
    void copyByOthers(const QString& text)
    {
        presetText(text);
        m_ours = false;
    }
    void failSaves(QString reason) { m_saveFailure = std::move(reason); }
    // A receiver asks for the text (as a paste does).
    void fetch()
    {
        if (m_fetched)
            m_fetched();
    }

    const ClipboardContents& contents() const { return m_contents; }
    QString text() const
    {
        for (const auto& [format, bytes] : m_contents.formats) {
            if (format == QLatin1String("text/plain"))
                return QString::fromUtf8(bytes);
        }
        return {};
    }
    bool holdsOurs() const { return m_ours; }
    const std::vector<QString>& puts() const { return m_puts; }
    int restores() const { return m_restores; }
    int saves() const { return m_saves; }
    int primaryPuts() const { return m_primaryPuts; }

private:
    ClipboardContents m_contents;
    QString m_saveFailure;
    std::function<void()> m_fetched;
    bool m_ours = false;
    std::vector<QString> m_puts;
    int m_restores = 0;
    int m_saves = 0;
    int m_primaryPuts = 0;
};

inline bool operator==(const ClipboardContents& a, const ClipboardContents& b)
{
    return a.formats == b.formats;
}
