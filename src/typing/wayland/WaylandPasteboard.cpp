// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WaylandPasteboard.h"

#include <QCoreApplication>

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<DataControlClipboard> clipboard)
    : m_clipboard(std::move(clipboard))
{
}

WaylandPasteboard::~WaylandPasteboard()
{
    QObject::disconnect(m_fetched);
}

void WaylandPasteboard::save(std::function<void(SavedClipboard)> done)
{
    if (!m_clipboard->isAvailable()) {
        QMetaObject::invokeMethod(
            m_clipboard.get(),
            [done] {
                done({std::nullopt, QCoreApplication::translate(
                                        "Keyloom", "The compositor offers no clipboard access.")});
            },
            Qt::QueuedConnection);
        return;
    }
    m_clipboard->save([done](std::optional<DataControlClipboard::Formats> formats) {
        if (!formats) {
            done({std::nullopt,
                  QCoreApplication::translate("Keyloom", "The clipboard could not be read.")});
            return;
        }
        ClipboardContents contents;
        for (auto& [type, bytes] : *formats)
            contents.formats.append({type, bytes});
        done({std::move(contents), QString()});
    });
}

PostFailure WaylandPasteboard::put(const QString& text, std::function<void()> fetched,
                                   bool alsoPrimary)
{
    Q_UNUSED(alsoPrimary); // receivers on Wayland paste from the clipboard
    if (!m_clipboard->isAvailable())
        return QCoreApplication::translate("Keyloom", "The compositor offers no clipboard access.");
    QObject::disconnect(m_fetched);
    m_clipboard->set(DataControlClipboard::secretText(text));
    if (fetched)
        m_fetched = QObject::connect(m_clipboard.get(), &DataControlClipboard::fetched,
                                     m_clipboard.get(), [fetched](const QString&) { fetched(); });
    return std::nullopt;
}

bool WaylandPasteboard::restore(const ClipboardContents& saved)
{
    QObject::disconnect(m_fetched);
    // A newer copy by the user stays where it is.
    if (!m_clipboard->ownsSelection())
        return false;
    DataControlClipboard::Formats formats;
    for (const auto& [type, bytes] : saved.formats)
        formats.emplace_back(type, bytes);
    m_clipboard->set(std::move(formats));
    return true;
}
