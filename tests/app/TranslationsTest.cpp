// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "app/Translations.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

struct Text
{
    const char* context;
    const char* source;
};

// Strings from each window and the menu, among them the ones written with \u escapes, whose
// text lupdate must read exactly as the compiler does or the translation never applies.
const Text samples[] = {
    {"MenuContent", "Settings\u2026"},
    {"MenuContent", "Quit"},
    {"SettingsView", "%1 picker \u00B7 %2\u2026"
                     "9 type snippet"},
    {"SnippetPlaceholder", "Drag or press %1 / %2 to reorder \u2014 the first nine snippets get "
                           "%3\u2026"
                           "9."},
    {"ContentView", "Undo"},
    {"MenuContent", "Snippets %1\u2013%2"},
    {"PickerView", "Matching snippets"},
    {"SnippetEditor", "A tab moves to the next form field and a newline presses Return, so "
                      "\u201C"
                      "email\u21E5password\u23CE\u201D fills and submits a login form."},
    {"PickerView", "Search snippets"},
    {"X11Access", "No X display is open, so Keyloom cannot send keystrokes."},
};

class TranslationsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Destroying a translator takes it out of the application.
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
    }
    const QStringList folders{QStringLiteral("/nonexistent"),
                              QStringLiteral(KEYLOOM_TEST_TRANSLATIONS_DIR)};
};

TEST_F(TranslationsTest, TranslatedLanguagesTranslateEveryWindow)
{
    for (const char* name : {"de_DE", "ru_RU", "de_AT"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Translations::install(*qApp, QLocale(QString::fromLatin1(name)), folders));
        for (const Text& text : samples) {
            SCOPED_TRACE(text.source);
            const QString shown = QCoreApplication::translate(text.context, text.source);
            EXPECT_NE(shown, QString::fromUtf8(text.source));
            EXPECT_FALSE(shown.isEmpty());
        }
        TearDown();
    }
}

TEST_F(TranslationsTest, OtherLanguagesKeepTheEnglishTexts)
{
    for (const char* name : {"en_US", "fr_FR", "C"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Translations::install(*qApp, QLocale(QString::fromLatin1(name)), folders));
        EXPECT_EQ(QCoreApplication::translate("MenuContent", "Quit"), QStringLiteral("Quit"));
    }
}

TEST_F(TranslationsTest, AReplySpeaksTheCallersLanguageForAsLongAsItTakes)
{
    const auto quit = [] { return QCoreApplication::translate("MenuContent", "Quit"); };
    ASSERT_TRUE(Translations::install(*qApp, QLocale(QStringLiteral("de_DE")), folders));
    ASSERT_EQ(quit(), QStringLiteral("Beenden"));
    const struct
    {
        const char* language;
        const char* quit;
    } cases[] = {{"ru-RU", "\u0412\u044B\u0439\u0442\u0438"}, // Выйти
                 {"en-US", "Quit"},
                 {"fr_FR", "Quit"}, // no French: English, never the app's German
                 {"C", "Quit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        {
            const std::shared_ptr<void> scope =
                Translations::speak(QLocale(QString::fromLatin1(c.language)), folders);
            EXPECT_EQ(quit(), QString::fromUtf8(c.quit));
        }
        EXPECT_EQ(quit(), QStringLiteral("Beenden"));
    }
}

TEST_F(TranslationsTest, NoTranslationFilesMeansEnglish)
{
    EXPECT_FALSE(Translations::install(*qApp, QLocale(QStringLiteral("de_DE")),
                                       {QStringLiteral("/nonexistent")}));
    EXPECT_EQ(QCoreApplication::translate("MenuContent", "Quit"), QStringLiteral("Quit"));
}

// lupdate reads a \u escape followed by another hex digit ("\u20269") as one longer number, so
// its source text differs from the compiled one and the translation is silently lost. Split the
// literal after the escape instead: "\u2026" "9".
TEST(TranslatableSources, NoEscapeIsFollowedByAHexDigit)
{
    const QRegularExpression ambiguous(QStringLiteral(R"(\\u[0-9A-Fa-f]{5})"));
    QDirIterator it(QStringLiteral(KEYLOOM_TEST_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(file.readLine());
            EXPECT_FALSE(ambiguous.match(text).hasMatch())
                << path.toStdString() << ":" << line << ": " << text.trimmed().toStdString();
        }
    }
}

} // namespace
