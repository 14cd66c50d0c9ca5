// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/Preferences.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <sys/stat.h>

#include <random>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file the way another process would: a new file renamed over the old one.
QStringList corruptCopies(const QString& path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
}

class PreferencesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("nested/folder/Keyloom.json"));
};

TEST_F(PreferencesTest, TypedValuesRoundTripThroughTheFileAndAnotherReader)
{
    {
        Preferences prefs(path);
        prefs.setString("s", QStringLiteral("Crème ⏎ 日本"));
        prefs.setNumber("n", 37.5);
        prefs.setBoolean("b", false);
        prefs.setData("d", QByteArray("\x00\xff{}\"", 5));
    }
    const QJsonObject onDisk = QJsonDocument::fromJson(readAll(path)).object();
    EXPECT_EQ(onDisk.value("n"), QJsonValue(37.5));
    EXPECT_EQ(onDisk.value("b"), QJsonValue(false));
    EXPECT_EQ(onDisk.value("d"), QJsonValue(QJsonObject{{"$data", "AP97fSI="}}));

    Preferences again(path);
    EXPECT_EQ(again.string("s"), QStringLiteral("Crème ⏎ 日本"));
    EXPECT_EQ(again.number("n"), 37.5);
    EXPECT_EQ(again.boolean("b"), false);
    EXPECT_EQ(again.data("d"), QByteArray("\x00\xff{}\"", 5));
}

// Each key holds one shape; only the matching accessor sees a value, and a bad key does not
// spoil the others.
TEST_F(PreferencesTest, EachAccessorSeesOnlyItsOwnShape)
{
    writeFile(path, R"({"str":"x","num":3,"bool":true,"data":{"$data":"eHk="},
        "null":null,"arr":[1],"obj":{"a":1},"dataExtra":{"$data":"eHk=","b":1},
        "dataNumber":{"$data":5},"dataBadBase64":{"$data":"**"},"dataQuote":{"$data":"a\"\n"}})");
    Preferences prefs(path);
    struct Row
    {
        const char* key;
        bool str, num, boolean, data;
    };
    const Row rows[] = {
        {"str", true, false, false, false},         {"num", false, true, false, false},
        {"bool", false, false, true, false},        {"data", false, false, false, true},
        {"null", false, false, false, false},       {"arr", false, false, false, false},
        {"obj", false, false, false, false},        {"dataExtra", false, false, false, true},
        {"dataNumber", false, false, false, false}, {"dataBadBase64", false, false, false, false},
        {"dataQuote", false, false, false, false},  {"missing", false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(prefs.string(row.key).has_value(), row.str);
        EXPECT_EQ(prefs.number(row.key).has_value(), row.num);
        EXPECT_EQ(prefs.boolean(row.key).has_value(), row.boolean);
        EXPECT_EQ(prefs.data(row.key).has_value(), row.data);
    }
    EXPECT_EQ(prefs.data("data"), QByteArray("xy"));
    EXPECT_EQ(prefs.data("dataExtra"), QByteArray("xy"))
        << "other members beside $data are ignored";
    EXPECT_TRUE(prefs.object("missing").isUndefined());

    // A write keeps every other value exactly, whatever its shape.
    QJsonObject before = QJsonDocument::fromJson(readAll(path)).object();
    prefs.setBoolean("added", true);
    prefs.flush();
    before.insert("added", true);
    EXPECT_EQ(QJsonDocument::fromJson(readAll(path)).object(), before);
}

// Data values as people and other tools write them: standard or URL-safe alphabet, padded or
// not, wrapped or not; anything else is no data value.
TEST_F(PreferencesTest, DataValuesReadInEveryCommonSpellingOfBase64)
{
    std::mt19937 rng(11);
    QByteArray file = "{";
    QList<std::pair<QByteArray, std::optional<QByteArray>>> expected;
    const auto add = [&](const QByteArray& text, std::optional<QByteArray> value) {
        const QByteArray key = "k" + QByteArray::number(expected.size());
        file += (expected.isEmpty() ? "\"" : ",\"") + key + "\":{\"$data\":\"" + text + "\"}";
        expected.append({key, std::move(value)});
    };
    for (int length = 0; length < 70; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(rng());
        const QByteArray plain = bytes.toBase64();
        add(plain, bytes);
        add(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals), bytes);
        QByteArray wrapped;
        for (qsizetype i = 0; i < plain.size(); i += 76)
            wrapped += plain.mid(i, 76) + "\\r\\n";
        add(wrapped, bytes);
        add(plain.left(plain.size() / 2) + " " + plain.mid(plain.size() / 2), bytes);
        if (length > 0) {
            add(plain.left(plain.size() / 2) + "*" + plain.mid(plain.size() / 2), std::nullopt);
            add(plain + "A", std::nullopt);
            add(plain + "==", std::nullopt);
            add(plain + "QQ==",
                plain.endsWith('=') ? std::nullopt : std::optional<QByteArray>(bytes + "A"));
        }
    }
    add("QQ=", std::nullopt);
    add("Q", std::nullopt);
    add("QQ==QQ==", std::nullopt);
    // Repeated keys (the last one counts, whatever the sizes and shapes) and the empty key.
    file += ",\"k0\":{\"$data\":\"eHk=\"}";
    expected[0].second = QByteArray("xy");
    file += ",\"\":{\"$data\":\"" + QByteArray(200, 'A') + "\"}";
    expected.append({"", QByteArray(150, '\0')});
    file += ",\"k1\":{\"$data\":\"" + QByteArray(400, 'A') + "\"},\"k1\":5";
    expected[1].second = std::nullopt;
    file += "}";
    writeFile(path, file);
    Preferences prefs(path);
    EXPECT_EQ(prefs.number("k1"), 5.0);
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key.constData());
        EXPECT_EQ(prefs.data(QString::fromLatin1(key)), value);
    }

    // And values are written in the standard form.
    const QString written = dir.filePath("written.json");
    QList<QByteArray> values;
    {
        Preferences out(written);
        for (int length = 0; length < 70; ++length) {
            QByteArray bytes(length, Qt::Uninitialized);
            for (char& c : bytes)
                c = char(rng());
            out.setData(QString::number(length), bytes);
            values.append(bytes);
        }
    }
    const QJsonObject onDisk = QJsonDocument::fromJson(readAll(written)).object();
    for (int length = 0; length < 70; ++length) {
        EXPECT_EQ(onDisk.value(QString::number(length))["$data"].toString().toLatin1(),
                  values[length].toBase64());
    }
}

TEST_F(PreferencesTest, UnreadableFileReadsEmptyAndIsKeptBesideTheFirstWrite)
{
    const QByteArray rows[] = {"{not json", "[1, 2]", "\"text\"", "", "{\"a\":1} trailing"};
    for (const QByteArray& bytes : rows) {
        SCOPED_TRACE(bytes.constData());
        QTemporaryDir local;
        const QString file = local.filePath("Keyloom.json");
        writeFile(file, bytes);

        Preferences prefs(file);
        EXPECT_TRUE(prefs.object("a").isUndefined());
        EXPECT_EQ(readAll(file), bytes) << "a read must not touch the file";
        EXPECT_TRUE(corruptCopies(file).isEmpty());

        QSignalSpy problems(&prefs, &Preferences::storageProblem);
        prefs.setBoolean("humanize", false);
        EXPECT_EQ(readAll(file), bytes) << "written only after a quiet spell";
        EXPECT_TRUE(prefs.flush());
        const QStringList copies = corruptCopies(file);
        ASSERT_EQ(copies.size(), 1);
        const QString copy = local.filePath(copies.first());
        EXPECT_EQ(readAll(copy), bytes);
        EXPECT_EQ(QFile::permissions(copy) & 0x0077, QFileDevice::Permissions()) << "owner only";
        ASSERT_EQ(problems.count(), 1);
        EXPECT_TRUE(problems.first().first().toString().contains(copies.first()));
        EXPECT_EQ(Preferences(file).boolean("humanize"), false);

        prefs.setBoolean("humanize", true);
        prefs.flush();
        EXPECT_EQ(corruptCopies(file).size(), 1) << "only the unreadable version is kept";
    }
}

TEST_F(PreferencesTest, SignalsOnlyRealChangesButAlwaysWrites)
{
    Preferences prefs(path);
    QSignalSpy spy(&prefs, &Preferences::valueChanged);

    prefs.setNumber("typingSpeed", 40);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "typingSpeed");

    prefs.flush();
    const ino_t before = inodeOf(path);
    prefs.setNumber("typingSpeed", 40);
    EXPECT_EQ(spy.count(), 0);
    prefs.flush();
    EXPECT_NE(inodeOf(path), before) << "the same value is written again";

    prefs.setString("typingSpeed", "40"); // another kind is another value
    prefs.removeObject("typingSpeed");
    prefs.removeObject("typingSpeed");
    prefs.flush();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(Preferences(path).object("typingSpeed").isUndefined());
}

TEST_F(PreferencesTest, SeesAndKeepsWhatAnotherProcessWrote)
{
    Preferences prefs(path);
    prefs.setString("typingMode", "type");
    prefs.setBoolean("humanize", true);
    prefs.flush();
    QSignalSpy spy(&prefs, &Preferences::valueChanged);

    writeFile(path, R"({"typingMode":"paste","humanize":true,"typingSpeed":60})");
    EXPECT_EQ(prefs.string("typingMode"), QStringLiteral("paste"));

    // A write is read-modify-write of the current file, so the other process's keys survive.
    prefs.setBoolean("humanize", false);
    prefs.flush();
    EXPECT_EQ(Preferences(path).number("typingSpeed"), 60.0);
    EXPECT_EQ(Preferences(path).string("typingMode"), QStringLiteral("paste"));

    QStringList changed;
    for (const auto& args : std::as_const(spy))
        changed << args.at(0).toString();
    spy.clear();
    EXPECT_EQ(changed, QStringList{"humanize"});

    prefs.reload();
    changed.clear();
    for (const auto& args : std::as_const(spy))
        changed << args.at(0).toString();
    changed.sort();
    EXPECT_EQ(changed, (QStringList{"typingMode", "typingSpeed"}));

    spy.clear();
    prefs.reload();
    EXPECT_EQ(spy.count(), 0);
}

TEST(PreferencesDomains, SuiteNamesAndConfigDirectory)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString home = QDir::homePath() + "/.config/keyloom";
    const struct
    {
        QByteArray env;
        QString expected;
    } dirs[] = {
        {dir.path().toUtf8(), dir.path() + "/keyloom"}, {"", home}, {"relative/config", home}};
    for (const auto& row : dirs) {
        SCOPED_TRACE(row.env.constData());
        qputenv("XDG_CONFIG_HOME", row.env);
        EXPECT_EQ(Preferences::configDirectory(), row.expected);
    }
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Preferences::configDirectory(), home);

    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    for (const char* refused : {"", ".", "..", "a/b", "/etc/passwd", "../Keyloom"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(Preferences::openSuite(QString::fromUtf8(refused)), nullptr);
    }
    std::unique_ptr<Preferences> standard(Preferences::openStandard());
    std::unique_ptr<Preferences> suite(Preferences::openSuite("Keyloom.UITests"));
    ASSERT_TRUE(suite);
    EXPECT_EQ(standard->filePath(), dir.path() + "/keyloom/Keyloom.json");
    EXPECT_EQ(suite->filePath(), dir.path() + "/keyloom/Keyloom.UITests.json");

    standard->setString("k", "user");
    suite->setString("k", "test");
    standard->flush();
    suite->flush();
    QSignalSpy spy(suite.get(), &Preferences::valueChanged);
    standard->removePersistentDomain("Keyloom.UITests");
    EXPECT_FALSE(QFile::exists(suite->filePath()));
    suite->reload();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(suite->string("k"));
    EXPECT_EQ(standard->string("k"), QStringLiteral("user"));
    standard->removePersistentDomain("..");
    EXPECT_EQ(standard->string("k"), QStringLiteral("user"));

    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
