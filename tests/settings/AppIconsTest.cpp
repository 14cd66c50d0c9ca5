// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/AppIcons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An icon theme of its own in a temporary folder, made the current one for the test.
class AppIconsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString folder = m_dir.path() + QStringLiteral("/probe/16x16/actions");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile index(m_dir.path() + QStringLiteral("/probe/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=probe\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\nContext=Actions\n");
        index.close();
        glyph(folder + QStringLiteral("/list-add.png"), QColor(0x3A, 0x3A, 0x3A));    // grey
        glyph(folder + QStringLiteral("/edit-delete.png"), QColor(0xCC, 0x22, 0x22)); // red
        glyph(folder + QStringLiteral("/go-up-symbolic.png"), QColor(0x3A, 0x3A, 0x3A));
        m_paths = QIcon::themeSearchPaths();
        m_theme = QIcon::themeName();
        m_palette = QGuiApplication::palette();
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName(QStringLiteral("probe"));
    }

    void TearDown() override
    {
        QGuiApplication::setPalette(m_palette);
        QIcon::setThemeName(m_theme);
        QIcon::setThemeSearchPaths(m_paths);
    }

    static void glyph(const QString& path, const QColor& color)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(QRect(3, 7, 10, 2), color);
        painter.fillRect(QRect(7, 3, 2, 10), color);
        painter.end();
        image.save(path);
    }

    // The palette of a light or a dark theme: buttons and their text.
    static void usePalette(const QColor& button, const QColor& text)
    {
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Button, button);
        palette.setColor(QPalette::Window, button);
        palette.setColor(QPalette::ButtonText, text);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
        QGuiApplication::setPalette(palette);
    }

    // The average colour of the pixels the icon draws at 16x16 (null when it draws none).
    static QColor ink(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
    {
        const QImage image = icon.pixmap(QSize(16, 16), 1.0, mode).toImage();
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 200)
                    continue;
                r += c.red(), g += c.green(), b += c.blue(), ++n;
            }
        }
        return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
    }

    QTemporaryDir m_dir;
    QStringList m_paths;
    QString m_theme;
    QPalette m_palette;
};

void expectColor(const QColor& got, const QColor& want, const char* what)
{
    ASSERT_TRUE(got.isValid()) << what << ": nothing drawn";
    EXPECT_NEAR(got.red(), want.red(), 12) << what << " " << got.name().toStdString();
    EXPECT_NEAR(got.green(), want.green(), 12) << what << " " << got.name().toStdString();
    EXPECT_NEAR(got.blue(), want.blue(), 12) << what << " " << got.name().toStdString();
}

} // namespace

TEST_F(AppIconsTest, ToolIconsReadOnLightAndDarkButtons)
{
    const QColor grey(0x3A, 0x3A, 0x3A), red(0xCC, 0x22, 0x22);
    const QColor lightText(Qt::black), darkText(QColor(0xEE, 0xEE, 0xEE));
    const struct
    {
        const char* what;
        QIcon (*icon)();
        QColor onLight, onDark;
    } cases[] = {
        // The theme's grey glyph reads on light buttons as it is; on dark ones it would be lost.
        {"theme's grey list-add", AppIcons::addIcon, grey, darkText},
        // Colour is the theme's own.
        {"theme's red edit-delete", AppIcons::deleteIcon, red, red},
        // Only a symbolic one: a symbol takes the text's colour.
        {"theme's go-up-symbolic", AppIcons::moveUpIcon, lightText, darkText},
        // None in the theme: the bundled symbol.
        {"bundled edit-undo", AppIcons::undoIcon, lightText, darkText},
    };
    for (const auto& c : cases) {
        // One icon, made once: it follows the palette when it is drawn.
        const QIcon icon = c.icon();
        usePalette(QColor(0xEF, 0xEF, 0xEF), lightText);
        expectColor(ink(icon), c.onLight, c.what);
        usePalette(QColor(0x35, 0x35, 0x35), darkText);
        expectColor(ink(icon), c.onDark, c.what);
    }
    // Disabled symbols take the disabled text's colour; a disabled colour icon is faded, not
    // turned light grey (which looks enabled on a dark button).
    expectColor(ink(AppIcons::undoIcon(), QIcon::Disabled), QColor(0x80, 0x80, 0x80),
                "disabled bundled edit-undo");
    const QImage disabled =
        AppIcons::deleteIcon().pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    const QColor middle = disabled.pixelColor(7, 7);
    EXPECT_LT(middle.alpha(), 128) << "faded";
    EXPECT_GT(middle.red(), middle.green() + 40) << "still red " << middle.name().toStdString();
}

TEST_F(AppIconsTest, ToolIconsAreSharpAtTwiceTheScale)
{
    // Drawn for a 2x screen, the icon is made at 32 device pixels, not a 16 pixel one stretched.
    const QPixmap pixmap = AppIcons::undoIcon().pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
}
