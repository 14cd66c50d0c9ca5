#include "library/SnippetStore.h"
#include "library/Preferences.h"
#include "library/TypingSettings.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <sys/stat.h>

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

// Every fault in the stored list gives the seeds, and the stored bytes stay as they are until
// the first change writes the list.
TEST_F(SnippetStoreTest, UnreadableStoredListGivesSeedsAndStaysUntilTheFirstChange)
{
    const auto element = [&](const char* members) { return QByteArray("[{") + members + "}]"; };
    const QByteArray rows[] = {
        prefsFile(element(R"("id":"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3","title":"t")")),
        prefsFile(element(R"("id":"5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3","title":1,"text":"")")),
        prefsFile(element(R"("id":"not-a-uuid","title":"t","text":"")")),
        prefsFile(
            element(R"("id":"{5B0D7C3E-2A41-4F6B-9C1D-7E8F90A1B2C3}","title":"t","text":"")")),
        prefsFile(element(R"("id":"5B0D7C3E2A414F6B9C1D7E8F90A1B2C3","title":"t","text":"")")),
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
        writeFile(path, file);
        Preferences prefs(path);
        SnippetStore store(prefs);
        EXPECT_EQ(store.snippets(), SnippetStore::seedSnippets());
        EXPECT_EQ(readAll(path), file);

        store.add();
        EXPECT_EQ(onDisk(path), store.snippets());
        EXPECT_EQ(onDisk(path).size(), 4);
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
    };
    const QByteArray json = SnippetStore::encode(list);
    EXPECT_FALSE(json.contains('\n')) << "compact";
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first.keys(), (QStringList{"id", "text", "title"}));
    EXPECT_EQ(first["id"].toString(), list[0].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(SnippetStore::decode(json), list);

    Preferences prefs(path);
    SnippetStore store(prefs);
    store.setSnippets(list);
    Preferences reopened(path);
    EXPECT_EQ(SnippetStore(reopened).snippets(), list);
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
        ASSERT_EQ(onDisk(path), list);
    }
}

// Observers hear "about to change" while the old list is on disk and "changed" once the new
// one is; an equal assignment writes but tells nobody.
TEST_F(SnippetStoreTest, ObserversHearOfAChangeOnlyAfterTheNewListIsOnDisk)
{
    Preferences prefs(path);
    SnippetStore store(prefs);
    store.setSnippets(SnippetStore::seedSnippets());

    int aboutToChange = 0;
    int changed = 0;
    QList<Snippet> diskBefore, diskAfter;
    QObject::connect(&store, &SnippetStore::snippetsAboutToChange, [&] {
        ++aboutToChange;
        diskBefore = onDisk(path);
    });
    QObject::connect(&store, &SnippetStore::snippetsChanged, [&] {
        ++changed;
        diskAfter = onDisk(path);
        EXPECT_EQ(diskAfter, store.snippets());
    });

    const QUuid second = store.snippets()[1].id;
    QList<Snippet> edited = store.snippets();
    edited[2].text += "!";
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"add", [&] { store.add(); }},
        {"delete", [&] { store.deleteSnippets({second}); }},
        {"delete nothing", [&] { store.deleteSnippets({QUuid::createUuid()}); }},
        {"move", [&] { store.move({0}, 2); }},
        {"move in place", [&] { store.move({1}, 1); }},
        {"assign other text", [&] { store.setSnippets(edited); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const QList<Snippet> before = store.snippets();
        const ino_t inode = inodeOf(path);
        aboutToChange = changed = 0;
        operation();
        EXPECT_EQ(aboutToChange, 1);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(diskBefore, before);
        EXPECT_NE(inodeOf(path), inode) << "every operation saves";
    }

    aboutToChange = changed = 0;
    const ino_t inode = inodeOf(path);
    QList<Snippet> same = store.snippets();
    same.detach();
    store.setSnippets(same);
    EXPECT_EQ(aboutToChange + changed, 0);
    EXPECT_NE(inodeOf(path), inode) << "an equal assignment still writes";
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
        EXPECT_EQ(onDisk(path), store.snippets());
    }
}

} // namespace
