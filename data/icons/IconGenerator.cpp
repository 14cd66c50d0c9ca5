// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Draws the bundled PNG icons: the application icon in the hicolor sizes (the same shapes as
// keyloom.svg, on its 256-unit grid) and the small fallbacks for theme icons a desktop may lack.
// Usage: keyloom_icon_generator <output folder>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

bool render(const QString& path, int size, const Draw& draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);
    draw(painter);
    painter.end();
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path, "PNG");
}

void drawAppIcon(QPainter& p)
{
    QLinearGradient tile(0, 8, 0, 248);
    tile.setColorAt(0, QColor(0x3D, 0x82, 0xE6));
    tile.setColorAt(1, QColor(0x24, 0x57, 0xB8));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(32, 76, 192, 104), 16, 16);
    p.setBrush(QColor(0x24, 0x40, 0x6E));
    for (int row = 0; row < 2; ++row) {
        for (int key = 0; key < 6; ++key)
            p.drawRoundedRect(QRectF(48 + key * 28, 92 + row * 28, 20, 20), 4, 4);
    }
    p.drawRoundedRect(QRectF(76, 148, 104, 16), 4, 4);
}

void drawAdd(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0x3A, 0x3A));
    p.drawRoundedRect(QRectF(112, 40, 32, 176), 8, 8);
    p.drawRoundedRect(QRectF(40, 112, 176, 32), 8, 8);
}

void drawDelete(QPainter& p)
{
    const QColor ink(0x3A, 0x3A, 0x3A);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(40, 48, 176, 24), 6, 6);
    p.drawRoundedRect(QRectF(100, 28, 56, 28), 6, 6);
    QPen pen(ink, 20);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath can;
    can.moveTo(64, 88);
    can.lineTo(76, 224);
    can.lineTo(180, 224);
    can.lineTo(192, 88);
    p.drawPath(can);
    p.drawLine(QPointF(128, 108), QPointF(128, 200));
}

// An arrow pointing up, its shaft from the bottom; drawDown turns it over.
void drawUp(QPainter& p)
{
    QPen pen(QColor(0x3A, 0x3A, 0x3A), 28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(128, 52), QPointF(128, 220));
    QPainterPath head;
    head.moveTo(56, 120);
    head.lineTo(128, 48);
    head.lineTo(200, 120);
    p.drawPath(head);
}

void drawDown(QPainter& p)
{
    p.translate(0, 256);
    p.scale(1, -1);
    drawUp(p);
}

// A hook bending back to the left, with its head there.
void drawUndo(QPainter& p)
{
    QPen pen(QColor(0x3A, 0x3A, 0x3A), 28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(64, 104);
    hook.lineTo(160, 104);
    hook.cubicTo(QPointF(236, 104), QPointF(236, 216), QPointF(160, 216));
    hook.lineTo(104, 216);
    p.drawPath(hook);
    QPainterPath head;
    head.moveTo(112, 56);
    head.lineTo(64, 104);
    head.lineTo(112, 152);
    p.drawPath(head);
}

void drawGranted(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0xA0, 0x43));
    p.drawEllipse(QRectF(16, 16, 224, 224));
    QPen pen(Qt::white, 28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath check;
    check.moveTo(76, 132);
    check.lineTo(112, 168);
    check.lineTo(182, 94);
    p.drawPath(check);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        ok &= render(QStringLiteral("%1/hicolor/%2x%2/apps/keyloom.png").arg(out).arg(size), size,
                     drawAppIcon);
    }
    const std::pair<const char*, Draw> glyphs[] = {
        {"list-add", drawAdd}, {"edit-delete", drawDelete}, {"emblem-ok", drawGranted},
        {"go-up", drawUp},     {"go-down", drawDown},       {"edit-undo", drawUndo}};
    for (const auto& [name, draw] : glyphs) {
        for (int size : {16, 32})
            ok &= render(QStringLiteral("%1/ui/%2-%3.png").arg(out, QLatin1String(name)).arg(size),
                         size, draw);
    }
    return ok ? 0 : 1;
}
