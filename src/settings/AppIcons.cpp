// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/AppIcons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

QIcon bundled(const QString& name, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes)
        icon.addFile(QStringLiteral(":/keyloom/ui/%1-%2.png").arg(name).arg(size),
                     QSize(size, size));
    return icon;
}

// The bundled symbol in one colour, its shape kept: dark on a light palette, light on a dark one.
// Disabled buttons get the palette's disabled text colour.
QIcon bundledSymbol(const QString& name, std::initializer_list<int> sizes)
{
    const QPalette palette = QGuiApplication::palette();
    QIcon icon;
    for (int size : sizes) {
        const QImage shape(QStringLiteral(":/keyloom/ui/%1-%2.png").arg(name).arg(size));
        for (auto [mode, group] : {std::pair{QIcon::Normal, QPalette::Active},
                                   std::pair{QIcon::Disabled, QPalette::Disabled}}) {
            QImage tinted = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&tinted);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(tinted.rect(), palette.color(group, QPalette::ButtonText));
            painter.end();
            icon.addPixmap(QPixmap::fromImage(tinted), mode);
        }
    }
    return icon;
}

QIcon themed(const QString& name, const QIcon& fallback)
{
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : fallback;
}

} // namespace

namespace AppIcons {

QIcon appIcon()
{
    QIcon fallback;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        fallback.addFile(QStringLiteral(":/keyloom/hicolor/%1x%1/apps/keyloom.png").arg(size),
                         QSize(size, size));
    }
    return themed(QStringLiteral("keyloom"), fallback);
}

QIcon addIcon()
{
    return themed(QStringLiteral("list-add"), bundledSymbol(QStringLiteral("list-add"), {16, 32}));
}

QIcon deleteIcon()
{
    return themed(QStringLiteral("edit-delete"),
                  bundledSymbol(QStringLiteral("edit-delete"), {16, 32}));
}

QIcon keyboardIcon()
{
    return themed(QStringLiteral("input-keyboard"), appIcon());
}

QIcon grantedIcon()
{
    return themed(QStringLiteral("emblem-ok"), bundled(QStringLiteral("emblem-ok"), {16, 32}));
}

} // namespace AppIcons
