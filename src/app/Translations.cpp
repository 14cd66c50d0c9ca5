// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Translations {

QStringList folders()
{
    const QString here = QCoreApplication::applicationDirPath();
    return {here + QLatin1String("/translations"),
            here + QLatin1Char('/') + QLatin1String(KEYLOOM_TRANSLATIONS_RELATIVE_DIR)};
}

bool install(QCoreApplication& app, const QLocale& locale, const QStringList& searchFolders)
{
    bool installed = false;
    auto* own = new QTranslator(&app);
    for (const QString& folder : searchFolders) {
        if (own->load(locale, QStringLiteral("keyloom"), QStringLiteral("_"), folder)) {
            installed = QCoreApplication::installTranslator(own);
            break;
        }
    }
    if (!installed)
        delete own;

    // Qt's strings only where Keyloom itself is translated, so a window never mixes languages.
    if (installed) {
        auto* qt = new QTranslator(&app);
        if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt);
        else
            delete qt;
    }
    return installed;
}

namespace {

// Answers every text with its English source, hiding the translations installed below it.
class SourceTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return QString::fromUtf8(sourceText);
    }
    bool isEmpty() const override { return false; }
};

} // namespace

std::shared_ptr<void> speak(const QLocale& locale, const QStringList& searchFolders)
{
    QTranslator* translator = nullptr;
    auto* own = new QTranslator;
    for (const QString& folder : searchFolders) {
        if (own->load(locale, QStringLiteral("keyloom"), QStringLiteral("_"), folder)) {
            translator = own;
            break;
        }
    }
    if (!translator) {
        delete own;
        translator = new SourceTexts;
    }
    QCoreApplication::installTranslator(translator);
    return std::shared_ptr<void>(translator, [](void* installed) {
        auto* t = static_cast<QTranslator*>(installed);
        QCoreApplication::removeTranslator(t);
        delete t;
    });
}

} // namespace Translations
