#include "ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

std::optional<QString> ClipboardPasteboard::string() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void ClipboardPasteboard::setString(const std::optional<QString>& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    if (!text) {
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    // A fresh QMimeData with only text/plain: every other representation is dropped.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), text->toUtf8());
    clipboard->setMimeData(data, QClipboard::Clipboard);
}
