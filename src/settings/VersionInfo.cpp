// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/VersionInfo.h"

#include <QCoreApplication>

namespace VersionInfo {

std::optional<QVariantMap> informationDictionary()
{
    QVariantMap information;
    information.insert(QLatin1String(shortVersionKey), QStringLiteral(KEYLOOM_VERSION));
    const QString build = QStringLiteral(KEYLOOM_BUILD_NUMBER);
    if (!build.isEmpty())
        information.insert(QLatin1String(buildVersionKey), build);
    return information;
}

QString versionString(const std::optional<QVariantMap>& information)
{
    const QString dash(QChar(0x2013));
    auto stringValue = [&](const char* key) {
        if (!information)
            return dash;
        const QVariant value = information->value(QLatin1String(key));
        // Only a real string counts; a number is not converted.
        return value.typeId() == QMetaType::QString ? value.toString() : dash;
    };
    return QCoreApplication::translate("VersionInfo", "Version %1 (%2)")
        .arg(stringValue(shortVersionKey), stringValue(buildVersionKey));
}

QString versionString()
{
    return versionString(informationDictionary());
}

const QUrl& websiteUrl()
{
    static const QUrl url(QStringLiteral(KEYLOOM_WEBSITE_URL));
    return url;
}

QString shortWebsiteText(const QUrl& url)
{
    QString text = url.host(QUrl::FullyDecoded);
    if (url.port() != -1)
        text += u':' + QString::number(url.port());
    const QString path = url.path(QUrl::FullyDecoded);
    if (path != QLatin1String("/"))
        text += path;
    return text;
}

} // namespace VersionInfo
