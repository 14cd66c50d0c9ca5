// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/SnippetStore.h"
#include "library/Preferences.h"
#include "library/TypingSettings.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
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

// A preferences file as a person would write it: the snippets as a base64 data value.
QByteArray prefsFile(const QByteArray& snippetsJson, const QByteArray& extra = {})
{
    return "{\n  \"snippets\": {\"$data\": \"" + snippetsJson.toBase64() + "\"}" + extra + "\n}\n";
}

QStringList titles(const QList<Snippet>& list)
{
    QStringList out;
    for (const Snippet& s : list)
        out << s.title;
    return out;
}

QList<Snippet> onDisk(const QString& path)
{
    Preferences prefs(path);
    const auto data = prefs.data("snippets");
    if (!data)
        return {};
    return SnippetStore::decode(*data).value_or(QList<Snippet>{});
}

class SnippetStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("Keyloom.json");
};

TEST_F(SnippetStoreTest, FreshDomainStartsWithTheSeedsAndWritesNothing)
{
    Preferences prefs(path);
    SnippetStore store(prefs);
    EXPECT_EQ(titles(store.snippets()),
              (QStringList{"Name", "Login (email ⇥ password ⏎)", "Prompt"}));
    EXPECT_EQ(store.snippets(), SnippetStore::seedSnippets());
    EXPECT_EQ(store.snippets()[1].text.count('\t'), 1);
    EXPECT_TRUE(store.snippets()[1].text.endsWith('\n'));
    EXPECT_EQ(store.snippets()[2].text,
              "Summarize the last quarter's sales and highlight the top three regions.");
    QSet<QUuid> ids;
    for (const Snippet& s : store.snippets())
        ids.insert(s.id);
    EXPECT_EQ(ids.size(), 3);
    EXPECT_FALSE(QFile::exists(path));

    SnippetStore second(prefs);
    EXPECT_EQ(second.snippets(), store.snippets()) << "seeds are built once per process";
}

TEST_F(SnippetStoreTest, HandWrittenFileLoadsExactly)
{
    const QByteArray snippets =
        R"([{"title":"Sig","text":"Hi\tyou\r\n","id":"5b0d7c3e-2a41-4f6b-9c1d-7e8f90a1b2c3"},)"
        R"({"id":"00000000-0000-0000-0000-00000000000A","title":"Ünïcödé 日本 🙂","text":"","extra":1}])";
    writeFile(path, prefsFile(snippets, R"(, "typingSpeed": 37.5, "humanize": false,
        "typingMode": "paste")"));
    Preferences prefs(path);
    SnippetStore store(prefs);
    const QList<Snippet> expected{
        {QUuid("5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3"), "Sig", "Hi\tyou\r\n"},
        {QUuid("00000000-0000-0000-0000-00000000000a"), "Ünïcödé 日本 🙂", ""},
    };
    EXPECT_EQ(store.snippets(), expected);
    EXPECT_EQ(TypingSettings::load(prefs), (TypingSettings{TypingMode::paste, 37.5, false}));
}

// The domain outlives its store: the list stays readable after the store is gone, a store
// that no longer owns the key leaves the current owner alone, and once nobody owns it the
// file's newer version wins again.
TEST_F(SnippetStoreTest, TheListOutlivesItsStore)
{
    Preferences prefs(path);
    QList<Snippet> edited;
    {
        SnippetStore store(prefs);
        store.add();
        edited = store.snippets();
    }
    EXPECT_EQ(SnippetStore::decode(prefs.data("snippets").value()), edited);
    EXPECT_EQ(onDisk(path), edited);

    auto first = std::make_unique<SnippetStore>(prefs);
    SnippetStore second(prefs);
    second.add();
    first.reset();
    EXPECT_EQ(SnippetStore::decode(prefs.data("snippets").value()), second.snippets());
    second.add();
    EXPECT_EQ(SnippetStore::decode(prefs.data("snippets").value()), second.snippets())
        << "the second store still answers for the key";

    {
        SnippetStore third(prefs);
        third.flush();
    }
    const QList<Snippet> elsewhere{{QUuid::createUuid(), "From", "another process"}};
    QThread::msleep(10); // a new modification time as well as a new inode
    writeFile(path, prefsFile(SnippetStore::encode(elsewhere)));
    EXPECT_EQ(SnippetStore::decode(prefs.data("snippets").value()), elsewhere);
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList keptAside(const QString& path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".snippets-*.json")}, QDir::Files);
}

// Hand-edited files whose meaning is plain load as they are, and are written back in the
// standard form.
TEST_F(SnippetStoreTest, LenientWhereTheMeaningIsPlain)
{
    const QByteArray list =
        R"([{"id":"{5b0d7c3e-2a41-4f6b-9c1d-7e8f90a1b2c3}","title":"Sig","text":"Hi\tyou"}])";
    const QByteArray wrapped = [&] {
        QByteArray b64 = QByteArray(list).append(QByteArray(200, ' ')).toBase64();
        for (qsizetype at = 76; at < b64.size(); at += 78)
            b64.insert(at, "\\n");
        return b64;
    }();
    const QByteArray url =
        QByteArray("[{\"id\":\"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3\","
                   "\"title\":\"Sig\",\"text\":\"Hi\\tyou>>>???\"}]")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const struct
    {
        const char* name;
        QByteArray file;
    } rows[] = {
        {"id with braces", prefsFile(list)},
        {"base64 wrapped at 76 columns", R"({"snippets": {"$data": ")" + wrapped + "\"}}"},
        {"base64url without padding", R"({"snippets": {"$data": ")" + url + "\"}}"},
        {"member beside $data", prefsFile(list).replace("\"}", "\", \"note\": 1}")},
    };
    const QUuid id("5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(path, row.file);
        {
            Preferences prefs(path);
            SnippetStore store(prefs);
            ASSERT_EQ(store.snippets().size(), 1);
            EXPECT_EQ(store.snippets()[0].id, id);
            EXPECT_EQ(store.snippets()[0].title, "Sig");
            EXPECT_TRUE(store.snippets()[0].text.startsWith("Hi\tyou"));
            store.add();
            EXPECT_TRUE(store.flush());
            EXPECT_TRUE(prefs.problem().isEmpty());
        }
        EXPECT_EQ(onDisk(path).size(), 2);
        EXPECT_TRUE(readAll(path).contains(QByteArray(list).toBase64().left(8)) ||
                    row.file != prefsFile(list));
        EXPECT_TRUE(keptAside(path).isEmpty());
    }
}

// A stored list that still cannot be loaded gives the seeds, stays as it is until the first
// change, and is then copied aside (owner-only) with a notice naming the copy.
TEST_F(SnippetStoreTest, UnloadableListIsCopiedAsideBeforeTheFirstChange)
{
    const auto element = [&](const char* members) { return QByteArray("[{") + members + "}]"; };
    const QByteArray rows[] = {
        prefsFile(element(R"("id":"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3","title":"t")")),
        prefsFile(element(R"("id":"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3","title":1,"text":"")")),
        prefsFile(element(R"("id":"not-a-uuid","title":"t","text":"")")),
        prefsFile(R"({"id":"x"})"),
        prefsFile("[1]"),
        prefsFile("[{]"),
        prefsFile(""),
        R"({"snippets": "[]"})",
        R"({"snippets": {"$data": "not base64!"}})",
        R"({"snippets": [{"id":"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3","title":"t","text":""}]})",
    };
    for (const QByteArray& file : rows) {
        SCOPED_TRACE(file.constData());
        QTemporaryDir local;
        const QString at = local.filePath("Keyloom.json");
        writeFile(at, file);
        Preferences prefs(at);
        SnippetStore store(prefs);
        EXPECT_EQ(store.snippets(), SnippetStore::seedSnippets());
        EXPECT_EQ(readAll(at), file);
        EXPECT_TRUE(keptAside(at).isEmpty()) << "nothing is copied before a change";

        const auto data = Preferences(at).data("snippets"); // the stored value, as read
        QSignalSpy problems(&prefs, &Preferences::storageProblem);
        store.add();
        EXPECT_EQ(readAll(at), file) << "the copy and the write follow on the writer's thread";
        ASSERT_TRUE(store.flush());
        const QStringList copies = keptAside(at);
        ASSERT_EQ(copies.size(), 1);
        const QString copy = local.filePath(copies.first());
        EXPECT_EQ(modeOf(copy), 0600);
        // The copy holds the stored list itself: its bytes when it was a data value, else the
        // member as the file had it.
        const QByteArray kept = readAll(copy);
        const QJsonValue member = QJsonDocument::fromJson(file).object().value("snippets");
        EXPECT_TRUE(kept == data.value_or(QByteArray()) ||
                    QJsonDocument::fromJson(kept).array().first() == member);
        ASSERT_EQ(problems.count(), 1);
        EXPECT_TRUE(problems.first().first().toString().contains(copy));

        EXPECT_EQ(onDisk(at), store.snippets());
        store.add();
        store.flush();
        EXPECT_EQ(keptAside(at).size(), 1) << "copied once";
    }
}

// While the stored list cannot be copied aside, the file is not written at all: here the
// copy's name would be longer than a file name may be, the file's own temporary is not.
TEST_F(SnippetStoreTest, AListThatCannotBeCopiedAsideIsNeverWrittenOver)
{
    const QString at = dir.filePath(QString(225, u'k') + ".json");
    const QByteArray file = prefsFile("[1]");
    writeFile(at, file);
    Preferences prefs(at);
    SnippetStore store(prefs);
    store.add();
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(prefs.problem().contains("could not be copied aside")) << prefs.problem().toStdString();
    EXPECT_EQ(readAll(at), file);
    EXPECT_TRUE(prefs.hasPendingChanges());
    store.add();
    EXPECT_FALSE(store.flush()) << "nor at the next change";
    EXPECT_EQ(readAll(at), file);
}

// The list is read without a JSON tree; it must agree with QJsonDocument on every input, valid
// or not.
TEST(SnippetDecode, AgreesWithQtsJsonReader)
{
    const auto reference = [](const QByteArray& json) -> std::optional<QList<Snippet>> {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            return std::nullopt;
        QList<Snippet> list;
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject o = v.toObject();
            if (!v.isObject() || !o["id"].isString() || !o["title"].isString() ||
                !o["text"].isString() || QUuid::fromString(o["id"].toString()).isNull())
                return std::nullopt;
            list.append({QUuid::fromString(o["id"].toString()), o["title"].toString(),
                         o["text"].toString()});
        }
        return list;
    };
    const QByteArray id = R"("id":"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3")";
    const QByteArray rows[] = {
        "[]",
        " [ ] ",
        "[{" + id + R"(,"title":"a\/b\"c\\d","text":"\u00e9\ud83d\ude00\t\n\r\b\f"}])",
        "[ {\n " + id + " ,\n \"title\" : \"x\" , \"text\":\"Crème 日本 🙂\" } ]\n",
        "[{" + id + R"(,"title":"t","text":"","title":"second"}])",
        "[{" + id + R"(,"title":"t","text":"", "extra": {"n": [1, "2"]}}])",
        "[{" + id + R"(,"title":"t","text":"a)" + QByteArray("\x01", 1) + "\"}]",
        "[{" + id + R"(,"title":"t","text":"\xff\xfe"}])",
        "[{" + id + R"(,"title":"t","text":"\x"}])",
        "[{" + id + R"(,"title":"t","text":"\u12"}])",
        "[{" + id + R"(,"title":"t","text":""}] x)",
        "[{" + id + R"(,"title":"t","text":""},])",
        "[{" + id + R"(,"title":"t","text":""})",
        "[{" + id + R"(,"title":"t","text":"")",
        "[{" + id + R"(,"title":"t","text":null}])",
        R"([{"id":"nope","title":"t","text":""}])",
        "{}",
        "",
    };
    for (const QByteArray& json : rows) {
        SCOPED_TRACE(json.constData());
        EXPECT_EQ(SnippetStore::decode(json), reference(json));
    }

    // Texts pieced together from valid and broken UTF-8 (overlong forms, encoded surrogates,
    // code points past U+10FFFF, cut sequences, stray continuation bytes), escapes and runs of
    // plain ASCII; ids in several spellings.
    const QByteArray pieces[] = {
        "a",
        "abcdefgh",
        "abcdefghijklmnop",
        " ",
        "\xc3\xa9",
        "\xe6\x97\xa5",
        "\xf0\x9f\x99\x82",
        "\xef\xbf\xbe",
        "\xef\xbf\xbf",
        "\xef\xb7\x90",
        "\xf4\x8f\xbf\xbf",
        "\x7f",
        "\x80",
        "\xbf",
        "\xc0\x80",
        "\xc1\xbf",
        "\xc2",
        "\xe0\x80\x80",
        "\xe0\xa0\x80",
        "\xed\xa0\x80",
        "\xed\x9f\xbf",
        "\xee\x80\x80",
        "\xf0\x80\x80\x80",
        "\xf0\x90\x80\x80",
        "\xf4\x90\x80\x80",
        "\xf5\x80\x80\x80",
        "\xff",
        "\xe6\x97",
        "\xf0\x9f\x99",
        QByteArray("\x00", 1),
        "\x01",
        "\x1f",
        "abc\x01"
        "defghijk",
        "\tabcdefghij",
        "abcdefgh\"ij",
        "\\n",
        "\\\"",
        "\\\\",
        "\\/",
        "\\u00e9",
        "\\u00",
        "\\q",
        "\\ud83d\\ude00",
    };
    const QByteArray ids[] = {
        "5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3",   "5b0d7c3e-2a41-4f6b-9c1d-7e8f90a1b2c3",
        "{5b0d7c3e-2a41-4f6b-9c1d-7E8F90A1B2C3}", "5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2CG",
        "5B0D7C3E 2A41-4F6B-9C1D-7E8F90A1B2C3",   "5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C",
    };
    std::mt19937 rng(7);
    const auto pick = [&](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, n - 1)(rng);
    };
    const auto text = [&] {
        QByteArray t;
        for (qsizetype n = pick(10); n > 0; --n)
            t += pieces[pick(std::size(pieces))];
        return t;
    };
    for (int row = 0; row < 3000; ++row) {
        const QByteArray json = "[{\"id\":\"" + ids[pick(std::size(ids))] + "\",\"title\":\"" +
                                text() + "\",\"text\":\"" + text() + "\"}]";
        SCOPED_TRACE(json.toPercentEncoding().constData());
        EXPECT_EQ(SnippetStore::decode(json), reference(json));
    }
}

TEST_F(SnippetStoreTest, StoredEmptyListStaysEmpty)
{
    writeFile(path, prefsFile("[]"));
    Preferences prefs(path);
    EXPECT_TRUE(SnippetStore(prefs).snippets().isEmpty());
}

TEST_F(SnippetStoreTest, EncodedFormRoundTrips)
{
    const QList<Snippet> list{
        {QUuid::createUuid(), "Tabs\tand\nlines", "a\tb\r\nc\"d\\e"},
        {QUuid::createUuid(), "Ελληνικά",
         "Crème brûlée, Straße, Москва, 東京, 👩‍💻🇫🇷"},
        {QUuid::createUuid(), "", QString::fromUtf8("\x01\x1f\b\f\x7f/</script>")},
        // Lone surrogates (pasted from a broken source) stay exactly as stored, never "?".
        {QUuid::createUuid(), QString(QChar(0xD800)) + "hi",
         QStringLiteral("a") + QChar(0xDC00) + QChar(0xD83D) + "b" + QChar(0xDBFF)},
    };
    const QByteArray json = SnippetStore::encode(list);
    EXPECT_FALSE(json.contains('\n')) << "compact";
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(array.size(), 4);
    EXPECT_TRUE(json.contains(R"("title":"\ud800hi")")) << json.constData();
    EXPECT_FALSE(json.contains('?'));
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first.keys(), (QStringList{"id", "text", "title"}));
    EXPECT_EQ(first["id"].toString(), list[0].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(SnippetStore::decode(json), list);
    for (const QList<Snippet>& l : {list, list.mid(3), QList<Snippet>{}})
        EXPECT_EQ(SnippetStore::encodedSize(l), SnippetStore::encode(l).size());

    Preferences prefs(path);
    SnippetStore store(prefs);
    store.setSnippets(list);
    store.flush();
    Preferences reopened(path);
    EXPECT_EQ(SnippetStore(reopened).snippets(), list);
}

// The file must stay small enough to be read back at the next start. fits() tells beforehand
// (exactly: the size it counts is the size written), and a change that makes the file too large
// is not written: the problem is shown, the change is kept in memory, and the next change that
// fits is saved.
TEST_F(SnippetStoreTest, AListTooLargeToReadBackIsNeverWritten)
{
    Preferences prefs(path);
    prefs.setNumber("typingSpeed", 15);
    prefs.setData("other", QByteArray(1000, 'x'));
    SnippetStore store(prefs);
    const QList<Snippet> small{{QUuid::createUuid(), "One", "1"},
                               {QUuid::createUuid(), "Tab\t\"q\"", "\u00e9\u6771 \U0001F469"}};
    ASSERT_TRUE(store.fits(small));
    store.setSnippets(small);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(QFileInfo(path).size(),
              prefs.fileSizeWith("snippets", SnippetStore::encodedSize(small)));
    const QByteArray before = readAll(path);

    // A control character takes six bytes in JSON, eight in the file.
    const qsizetype tooMany = Preferences::maximumFileSize / 8 + 1;
    QList<Snippet> large = small;
    large[0].text = QString(tooMany, QChar(1));
    EXPECT_FALSE(store.fits(large));
    large[0].text.truncate(tooMany - 2000);
    EXPECT_TRUE(store.fits(large)) << "a little less fits";

    QSignalSpy problems(&prefs, &Preferences::storageProblem);
    store.update(small[0].id, "One", QString(tooMany, QChar(1))); // an edit in the manager
    std::optional<bool> written;
    store.sync([&written](bool ok) { written = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 20000));
    EXPECT_FALSE(*written);
    ASSERT_EQ(problems.count(), 1);
    EXPECT_TRUE(prefs.problem().contains("could not be saved")) << prefs.problem().toStdString();
    EXPECT_TRUE(prefs.problem().contains("larger than 64 MB")) << prefs.problem().toStdString();
    EXPECT_EQ(readAll(path), before) << "the file on disk stays as it was";
    EXPECT_EQ(store.snippets()[0].text.size(), tooMany) << "the change is kept in memory";
    EXPECT_TRUE(prefs.hasPendingChanges());

    store.update(small[0].id, "One", "shorter again");
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(prefs.problem().isEmpty());
    EXPECT_EQ(onDisk(path)[0].text, "shorter again");
}

// Saves reuse the JSON of unchanged snippets; every kind of change must still reach the disk.
TEST_F(SnippetStoreTest, EverySaveWritesTheCurrentList)
{
    Preferences prefs(path);
    SnippetStore store(prefs);
    QList<Snippet> list{{QUuid::createUuid(), "A", "alpha"},
                        {QUuid::createUuid(), "B", "bravo"},
                        {QUuid::createUuid(), "C", "charlie"}};
    store.setSnippets(list);
    const std::function<void(QList<Snippet>&)> edits[] = {
        [](QList<Snippet>& l) { l[1].text += "!"; },
        [](QList<Snippet>& l) { l[0].title = "A2"; },
        [](QList<Snippet>& l) { l[2].text.clear(); },
        [](QList<Snippet>& l) { l.move(0, 2); },
        [](QList<Snippet>& l) {
            l[1] = {l[1].id, "same id", "new text"};
        },
        [](QList<Snippet>& l) { l.removeAt(1); },
    };
    for (const auto& edit : edits) {
        edit(list);
        store.setSnippets(list);
        store.flush();
        ASSERT_EQ(onDisk(path), list);
    }
}

// Observers hear "about to change" while the store still holds the old list and "changed" once
// it holds the new one; every operation schedules a save. An equal assignment saves but tells
// nobody.
TEST_F(SnippetStoreTest, ObserversHearOfEveryChangeAndEveryOperationSaves)
{
    Preferences prefs(path);
    SnippetStore store(prefs);
    store.setSnippets(SnippetStore::seedSnippets());
    store.flush();

    int aboutToChange = 0;
    int changed = 0;
    QList<Snippet> seenBefore;
    QObject::connect(&store, &SnippetStore::snippetsAboutToChange, [&] {
        ++aboutToChange;
        seenBefore = store.snippets();
    });
    QObject::connect(&store, &SnippetStore::snippetsChanged, [&] { ++changed; });

    const QUuid second = store.snippets()[1].id;
    const QUuid third = store.snippets()[2].id;
    QList<Snippet> edited = store.snippets();
    edited[2].text += "!";
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"add", [&] { store.add(); }},
        {"delete", [&] { store.deleteSnippets({second}); }},
        {"delete nothing", [&] { store.deleteSnippets({QUuid::createUuid()}); }},
        {"move", [&] { store.move({0}, 2); }},
        {"move in place", [&] { store.move({1}, 1); }},
        {"assign other text", [&] { store.setSnippets(edited); }},
        {"update", [&] { store.update(third, "Third", "new text"); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const QList<Snippet> before = store.snippets();
        const ino_t inode = inodeOf(path);
        aboutToChange = changed = 0;
        operation();
        EXPECT_EQ(aboutToChange, 1);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(seenBefore, before);
        EXPECT_TRUE(prefs.hasPendingChanges());
        EXPECT_TRUE(store.flush());
        EXPECT_NE(inodeOf(path), inode) << "every operation saves";
        EXPECT_EQ(onDisk(path), store.snippets());
    }

    aboutToChange = changed = 0;
    QList<Snippet> same = store.snippets();
    same.detach();
    store.setSnippets(same);
    EXPECT_EQ(aboutToChange + changed, 0);
    EXPECT_TRUE(prefs.hasPendingChanges()) << "an equal assignment still saves";

    // An update to the same values, or of an unknown id, is no change at all.
    store.flush();
    const Snippet& first = store.snippets().first();
    store.update(first.id, first.title, first.text);
    store.update(QUuid::createUuid(), "x", "y");
    EXPECT_EQ(aboutToChange + changed, 0);
    EXPECT_FALSE(prefs.hasPendingChanges());
}

// Edits go on while the list is written on the writer's thread: each sync() answers once the
// file holds its edit, and the file ends as the list in memory.
TEST_F(SnippetStoreTest, EditsDuringWritesAllReachTheFile)
{
    Preferences prefs(path);
    SnippetStore store(prefs);
    QList<Snippet> many;
    for (int i = 0; i < 2000; ++i)
        many.append({QUuid::createUuid(), QString::number(i), QString(200, QChar(u'a' + i % 26))});
    store.setSnippets(many);
    int answered = 0;
    QStringList missing;
    for (int i = 0; i < 40; ++i) {
        const Snippet& edited = store.snippets()[i * 37];
        const QString text = QStringLiteral("edit %1").arg(i);
        store.update(edited.id, edited.title, text);
        store.sync([&, i, text](bool written) {
            ++answered;
            const QList<Snippet> file = onDisk(path);
            if (!written || file.size() != 2000 || file[i * 37].text != text)
                missing << text;
        });
        if (i % 3 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 40; }, 10000));
    EXPECT_EQ(missing, QStringList());
    EXPECT_FALSE(prefs.hasPendingChanges());
    EXPECT_EQ(onDisk(path), store.snippets());
}

TEST_F(SnippetStoreTest, AddAppendsANewEmptySnippet)
{
    Preferences prefs(path);
    SnippetStore store(prefs);
    const Snippet added = store.add();
    ASSERT_EQ(store.snippets().size(), 4);
    EXPECT_EQ(store.snippets().last(), added);
    EXPECT_EQ(added.title, "New Snippet");
    EXPECT_TRUE(added.text.isEmpty());
    EXPECT_FALSE(added.id.isNull());
    EXPECT_EQ(added.id.version(), QUuid::Random);
    EXPECT_NE(store.add().id, added.id);
}

TEST_F(SnippetStoreTest, DeleteKeepsTheRestInOrder)
{
    Preferences prefs(path);
    SnippetStore store(prefs);
    QList<Snippet> five;
    for (const char* t : {"1", "2", "3", "4", "5"})
        five.append({QUuid::createUuid(), t, t});
    store.setSnippets(five);

    store.deleteSnippets({});
    store.deleteSnippets({QUuid::createUuid()});
    EXPECT_EQ(store.snippets(), five);
    store.deleteSnippets({five[1].id, five[3].id, QUuid::createUuid()});
    EXPECT_EQ(titles(store.snippets()), (QStringList{"1", "3", "5"}));
    store.flush();
    EXPECT_EQ(onDisk(path), store.snippets());
}

TEST_F(SnippetStoreTest, MoveReinsertsBeforeTheTargetElement)
{
    const struct
    {
        QSet<int> from;
        int to;
        const char* expected;
    } rows[] = {
        {{0}, 3, "BCAD"},
        {{3}, 0, "DABC"},
        {{0, 2}, 4, "BDAC"},
        {{1}, 1, "ABCD"},
        {{1}, 2, "ABCD"},
        {{0}, 0, "ABCD"},
        {{3}, 4, "ABCD"},
        {{0, 1, 2, 3}, 2, "ABCD"},
        {{1, 3}, 0, "BDAC"},
        {{0, 3}, 2, "BADC"},
        {{}, 2, "ABCD"},
        // Positions outside the list are ignored; a target past either end means that end.
        {{7, -1}, 0, "ABCD"},
        {{0}, 99, "BCDA"},
        {{3}, -5, "DABC"},
    };
    Preferences prefs(path);
    SnippetStore store(prefs);
    for (const auto& row : rows) {
        QList<Snippet> abcd;
        for (const char* t : {"A", "B", "C", "D"})
            abcd.append({QUuid::createUuid(), t, ""});
        store.setSnippets(abcd);
        store.move(row.from, row.to);
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(titles(store.snippets()).join(""), row.expected);
        store.flush();
        EXPECT_EQ(onDisk(path), store.snippets());
    }
}

} // namespace
