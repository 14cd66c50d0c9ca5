// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "control/SnippetTransfer.h"

#include "library/QtPrinters.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using SnippetTransfer::Entry;

namespace {
const QUuid idA = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QUuid idB = QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222"));
} // namespace

TEST(SnippetTransferTest, ImportFilesAreTakenWholeOrRefusedWithTheReason)
{
    struct Row
    {
        const char* file;
        QList<Entry> entries; // when accepted
        const char* reason = nullptr;
    };
    const Row rows[] = {
        {"[]", {}},
        {R"([{"title":"A","text":"a\tb\n"},{"text":"","title":"","id":"11111111-1111-4111-8111-111111111111"}])",
         {{std::nullopt, "A", "a\tb\n"}, {idA, "", ""}}},
        // An id that is not a UUID is no reason to lose the entry: it gets a fresh one.
        {R"([{"id":"1","title":"A","text":"a"},{"id":42,"title":"B","text":"b"}])",
         {{std::nullopt, "A", "a"}, {std::nullopt, "B", "b"}}},
        {R"([{"id":"{11111111-1111-4111-8111-111111111111}","title":"A","text":"a"},
             {"id":"00000000-0000-0000-0000-000000000000","title":"B","text":"b"}])",
         {{std::nullopt, "A", "a"}, {std::nullopt, "B", "b"}}},
        {R"([{"title":"A","text":"a","notes":"kept out"}])", {{std::nullopt, "A", "a"}}},
        {"", {}, "not JSON"},
        {"[{\"title\":\"A\",\"text\":\"a\"}", {}, "not JSON"},
        {R"({"title":"A","text":"a"})", {}, "not a JSON array"},
        {R"([{"title":"A","text":"a"},"B"])", {}, "entry 2 is not an object"},
        {R"([{"title":"A","text":"a"},{"title":"B"}])", {}, "entry 2 has no \"text\""},
        {R"([{"text":"a"}])", {}, "entry 1 has no \"title\""},
        {R"([{"title":null,"text":"a"}])", {}, "entry 1: \"title\" is not a string"},
        {R"([{"title":"A","text":["a"]}])", {}, "entry 1: \"text\" is not a string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const auto read = SnippetTransfer::readFile(QByteArray(row.file));
        if (!row.reason) {
            ASSERT_TRUE(std::holds_alternative<QList<Entry>>(read))
                << std::get<QString>(read).toStdString();
            EXPECT_EQ(std::get<QList<Entry>>(read), row.entries);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(read));
            EXPECT_TRUE(std::get<QString>(read).contains(QLatin1String(row.reason)))
                << std::get<QString>(read).toStdString();
        }
    }
}

TEST(SnippetTransferTest, ImportedIdsStayUniqueInTheList)
{
    const QList<Snippet> existing{{idA, "old", "old"}};
    const QList<Entry> entries{
        {idA, "taken by the list", ""},
        {idB, "free", ""},
        {idB, "taken by the entry before", ""},
        {std::nullopt, "none", ""},
    };
    const QList<Snippet> added = SnippetTransfer::withIds(entries, existing);
    ASSERT_EQ(added.size(), 4);
    EXPECT_EQ(added[1].id, idB);
    QSet<QUuid> ids{idA};
    for (const Snippet& s : added) {
        EXPECT_FALSE(s.id.isNull());
        EXPECT_FALSE(ids.contains(s.id)) << s.title.toStdString();
        ids.insert(s.id);
    }
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_EQ(added[i].title, entries[i].title);
}

TEST(SnippetTransferTest, AnExportReadsBackAsTheSameList)
{
    const QList<Snippet> list{{idA, "Login ⇥", "me@example.com\tsecret\n"}, {idB, "", "\"q\"\\"}};
    const QByteArray file = SnippetTransfer::exportFile(list);
    const auto entries = std::get<QList<Entry>>(SnippetTransfer::readFile(file));
    EXPECT_EQ(SnippetTransfer::withIds(entries, {}), list);
    EXPECT_EQ(SnippetTransfer::fromJson(QJsonDocument::fromJson(file).array()), list);
}
