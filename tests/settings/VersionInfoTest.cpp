// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "settings/VersionInfo.h"

#include <gtest/gtest.h>

TEST(VersionString, MissingOrNonStringPartsReadAsEnDash)
{
    using namespace VersionInfo;
    const QString dash(QChar(0x2013));
    const struct
    {
        const char* name;
        std::optional<QVariantMap> information;
        QString expected;
    } cases[] = {
        {"both",
         QVariantMap{{shortVersionKey, QStringLiteral("1.2")},
                     {buildVersionKey, QStringLiteral("45")}},
         QStringLiteral("Version 1.2 (45)")},
        {"no build", QVariantMap{{shortVersionKey, QStringLiteral("1.2")}},
         QStringLiteral("Version 1.2 (") + dash + u')'},
        {"number short version",
         QVariantMap{{shortVersionKey, 1.2}, {buildVersionKey, QStringLiteral("45")}},
         QStringLiteral("Version ") + dash + QStringLiteral(" (45)")},
        {"byte-array build",
         QVariantMap{{shortVersionKey, QStringLiteral("1.2")}, {buildVersionKey, QByteArray("45")}},
         QStringLiteral("Version 1.2 (") + dash + u')'},
        {"empty dictionary", QVariantMap{},
         QStringLiteral("Version ") + dash + QStringLiteral(" (") + dash + u')'},
        {"no dictionary", std::nullopt,
         QStringLiteral("Version ") + dash + QStringLiteral(" (") + dash + u')'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(versionString(c.information), c.expected);
    }
}

TEST(VersionString, CompiledInVersionIsTheProjectVersion)
{
    const std::optional<QVariantMap> information = VersionInfo::informationDictionary();
    ASSERT_TRUE(information);
    EXPECT_EQ(information->value(QLatin1String(VersionInfo::shortVersionKey)),
              QVariant(QStringLiteral(KEYLOOM_TEST_PROJECT_VERSION)));
    EXPECT_TRUE(VersionInfo::versionString().startsWith(
        QStringLiteral("Version " KEYLOOM_TEST_PROJECT_VERSION " (")));
}

TEST(WebsiteText, IsHostAndPathWithoutScheme)
{
    const struct
    {
        const char* url;
        const char* text;
    } cases[] = {
        {"https://keyloom.example.org/", "keyloom.example.org"},
        {"https://keyloom.example.org", "keyloom.example.org"},
        {"https://example.org/keyloom/", "example.org/keyloom/"},
        {"http://example.org:8080/docs", "example.org:8080/docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(VersionInfo::shortWebsiteText(QUrl(QString::fromLatin1(c.url))),
                  QString::fromLatin1(c.text));
    }
}
