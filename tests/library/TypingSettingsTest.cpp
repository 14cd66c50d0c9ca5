// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/TypingSettings.h"
#include "library/Preferences.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <limits>

namespace {

TEST(TypingMode, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(rawValue(TypingMode::type), "type");
    EXPECT_EQ(rawValue(TypingMode::paste), "paste");
    EXPECT_EQ(typingModeFromRawValue("type"), TypingMode::type);
    EXPECT_EQ(typingModeFromRawValue("paste"), TypingMode::paste);
    // Neither letter case nor surrounding spaces are forgiven, and the empty string is no mode.
    for (const char* raw : {"Paste", "TYPE", "", " paste", "paste "})
        EXPECT_FALSE(typingModeFromRawValue(raw)) << raw;
}

TEST(TypingSettingsLoad, DefaultsBoundsAndWrongKinds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Keyloom.json");
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto set = [&](const char* key, QJsonValue value) {
        QJsonObject o;
        // An undefined value leaves the object empty, which is how the "none" row tests plain
        // defaults.
        if (!value.isUndefined())
            o.insert(key, value);
        // The file is closed when the lambda returns, so its content is written out before
        // Preferences opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(o).toJson());
    };
    const struct
    {
        const char* key;
        // Numbers are clamped to 5 through 120: -3 gives 5, 500 gives 120, and 37.5 is kept. Other
        // kinds are not converted, so the string "60" gives the default 25, and 0 for humanize
        // gives true.
        QJsonValue stored;
        TypingSettings expected;
    } rows[] = {
        {"none", QJsonValue::Undefined, {TypingMode::type, 25, true}},
        {"typingMode", "paste", {TypingMode::paste, 25, true}},
        {"typingMode", "type", {TypingMode::type, 25, true}},
        {"typingMode", "Paste", {TypingMode::type, 25, true}},
        {"typingMode", "", {TypingMode::type, 25, true}},
        {"typingMode", true, {TypingMode::type, 25, true}},
        {"typingSpeed", 0, {TypingMode::type, 5, true}},
        {"typingSpeed", -3, {TypingMode::type, 5, true}},
        {"typingSpeed", 5, {TypingMode::type, 5, true}},
        {"typingSpeed", 37.5, {TypingMode::type, 37.5, true}},
        {"typingSpeed", 120, {TypingMode::type, 120, true}},
        {"typingSpeed", 500, {TypingMode::type, 120, true}},
        {"typingSpeed", 1e308, {TypingMode::type, 120, true}},
        {"typingSpeed", "60", {TypingMode::type, 25, true}},
        {"typingSpeed", false, {TypingMode::type, 25, true}},
        {"humanize", false, {TypingMode::type, 25, false}},
        {"humanize", "false", {TypingMode::type, 25, true}},
        {"humanize", 0, {TypingMode::type, 25, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " +
                     QJsonDocument(QJsonArray{row.stored}).toJson().toStdString());
        set(row.key, row.stored);
        Preferences prefs(path);
        EXPECT_EQ(TypingSettings::load(prefs), row.expected);
        // Loading twice must give the same settings.
        EXPECT_EQ(TypingSettings::load(prefs), TypingSettings::load(prefs));
    }

    // JSON holds no infinity or NaN: a non-finite set leaves a valid file that reads as 25.
    for (double speed : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(speed);
        Preferences prefs(dir.filePath("nonfinite.json"));
        // False differs from the default, so finding it after the reread proves that the file was
        // parsed and not replaced by defaults.
        prefs.setBoolean("humanize", false);
        prefs.setNumber("typingSpeed", speed);
        // Checked before the flush, so the fallback already holds for the value in memory.
        EXPECT_EQ(TypingSettings::load(prefs).charactersPerSecond, 25.0);
        prefs.flush();
        Preferences reread(prefs.filePath());
        EXPECT_EQ(TypingSettings::load(reread), (TypingSettings{TypingMode::type, 25, false}));
    }
}

} // namespace
