// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/AppIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

QIcon bundled(const QString& name, std::initializer_list<int> sizes = {16, 32})
{
    QIcon icon;
    for (int size : sizes)
        icon.addFile(QStringLiteral(":/keyloom/ui/%1-%2.png").arg(name).arg(size),
                     QSize(size, size));
    return icon;
}

// Relative luminance and contrast ratio as the WCAG define them.
double luminance(const QColor& c)
{
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A glyph drawn in shades of grey only, and the average of its visible pixels.
struct Ink
{
    bool grey = false;
    QColor average;
};

Ink inkOf(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, weight = 0;
    bool grey = true;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int alpha = qAlpha(px);
            if (alpha < 64)
                continue;
            const int hi = std::max({qRed(px), qGreen(px), qBlue(px)});
            const int lo = std::min({qRed(px), qGreen(px), qBlue(px)});
            if (hi - lo > 32)
                grey = false;
            r += qRed(px) * alpha;
            g += qGreen(px) * alpha;
            b += qBlue(px) * alpha;
            weight += alpha;
        }
    }
    if (weight == 0)
        return {};
    return {grey, QColor(int(r / weight), int(g / weight), int(b / weight))};
}

QImage tinted(const QImage& shape, const QColor& color)
{
    QImage out = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    painter.end();
    return out;
}

QPixmap faded(const QPixmap& source, qreal opacity)
{
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, source);
    painter.end();
    return QPixmap::fromImage(out);
}

// Draws an icon so that it reads on the application palette's buttons, whatever the theme:
// a symbol (a bundled drawing, an icon theme's "-symbolic" one) always takes the button text's
// colour, as symbolic icons are meant to; a theme's grey glyph does so only where it would be
// lost on the button (a dark glyph of a light icon theme under a dark palette). Icons in
// colour are drawn as the theme has them. Disabled symbols take the disabled text's colour,
// other disabled icons are faded.
// The palette is read at each draw, so a change of theme shows at the next repaint.
class PaletteIconEngine : public QIconEngine
{
public:
    PaletteIconEngine(QIcon source, bool symbol) : m_source(std::move(source)), m_symbol(symbol) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap normal = m_source.pixmap(size, 1.0, QIcon::Normal, state);
        if (normal.isNull())
            return normal;
        const QImage image = normal.toImage();
        const QPalette palette = QGuiApplication::palette();
        bool recolour = m_symbol;
        if (!recolour) {
            const Ink ink = inkOf(image);
            recolour =
                ink.grey && ink.average.isValid() &&
                contrast(ink.average, palette.color(QPalette::Active, QPalette::Button)) < 3.0;
        }
        if (!recolour) {
            // Disabled: faded, which reads as disabled on any background (the style's greyed
            // copy is a light grey that looks enabled on a dark one).
            if (mode == QIcon::Disabled)
                return faded(normal, 0.35);
            return mode == QIcon::Normal ? normal : m_source.pixmap(size, 1.0, mode, state);
        }
        const QPalette::ColorGroup group =
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        return QPixmap::fromImage(tinted(image, palette.color(group, QPalette::ButtonText)));
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        QPixmap out = pixmap(size * scale, mode, state);
        out.setDevicePixelRatio(scale);
        return out;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * scale, mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.availableSizes(mode, state);
    }
    QString iconName() override { return m_source.name(); }
    QString key() const override { return QStringLiteral("KeyloomPaletteIcon"); }
    QIconEngine* clone() const override { return new PaletteIconEngine(m_source, m_symbol); }

private:
    QIcon m_source;
    bool m_symbol;
};

bool draws(const QIcon& icon)
{
    return !icon.isNull() && !icon.pixmap(QSize(16, 16), 1.0).isNull();
}

// The theme's icon `name`, else its "name-symbolic", else the bundled drawing, each drawn to
// follow the palette.
QIcon symbol(const QString& name)
{
    if (QIcon::hasThemeIcon(name)) {
        if (QIcon icon = QIcon::fromTheme(name); draws(icon))
            return QIcon(new PaletteIconEngine(icon, false));
    }
    const QString symbolic = name + QLatin1String("-symbolic");
    if (QIcon::hasThemeIcon(symbolic)) {
        if (QIcon icon = QIcon::fromTheme(symbolic); draws(icon))
            return QIcon(new PaletteIconEngine(icon, true));
    }
    return QIcon(new PaletteIconEngine(bundled(name), true));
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
    return symbol(QStringLiteral("list-add"));
}

QIcon deleteIcon()
{
    return symbol(QStringLiteral("edit-delete"));
}

QIcon moveUpIcon()
{
    return symbol(QStringLiteral("go-up"));
}

QIcon moveDownIcon()
{
    return symbol(QStringLiteral("go-down"));
}

QIcon undoIcon()
{
    return symbol(QStringLiteral("edit-undo"));
}

QIcon keyboardIcon()
{
    return themed(QStringLiteral("input-keyboard"), appIcon());
}

QIcon grantedIcon()
{
    return themed(QStringLiteral("emblem-ok"), bundled(QStringLiteral("emblem-ok")));
}

} // namespace AppIcons
