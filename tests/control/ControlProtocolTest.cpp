// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "control/ControlProtocol.h"

#include "library/QtPrinters.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ControlProtocol;
using Command = Request::Command;
using Status = Reply::Status;

namespace {
Request delivery(Command command, std::optional<int> position, std::optional<QString> title = {})
{
    Request r;
    r.command = command;
    r.position = position;
    r.title = std::move(title);
    return r;
}
Request inLanguage(Request request, const char* language)
{
    request.language = QString::fromLatin1(language);
    return request;
}
Request withInterim(Request request)
{
    request.interim = true;
    return request;
}
} // namespace

TEST(ControlProtocolTest, RequestsAreReadOrRefusedWithAReason)
{
    struct Row
    {
        const char* line;
        std::optional<Request> request; // nullopt: refused
        const char* reason = "";        // part of the refusal
    };
    Request stop;
    stop.command = Command::stop;
    Request import;
    import.command = Command::import;
    import.snippets.append(QJsonObject{{QStringLiteral("title"), "a"},
                                       { QStringLiteral("text"),
                                         "b" }});
    const Row rows[] = {
        {R"({"version":1,"command":"type","position":2})", delivery(Command::type, 2)},
        {R"({"command":"paste","title":"Mail","version":1})",
         delivery(Command::paste, {}, QStringLiteral("Mail"))},
        {R"({"version":1,"command":"deliver","title":""})",
         delivery(Command::deliver, {}, QString())},
        {R"({"version":1,"command":"import","snippets":[{"title":"a","text":"b"}]})", import},
        {R"({"version":1,"command":"stop","language":"de-DE"})", inLanguage(stop, "de-DE")},
        {R"({"language":"sr_RS@latin","version":1,"command":"stop"})",
         inLanguage(stop, "sr_RS@latin")},
        // Broken or foreign messages.
        {"", {}, "malformed"},
        {"not json", {}, "malformed"},
        {R"([1,2])", {}, "not a JSON object"},
        {R"({"command":"stop"})", {}, "no protocol version"},
        {R"({"version":"1","command":"stop"})", {}, "no protocol version"},
        {R"({"version":2,"command":"stop"})", {}, "protocol version 2"},
        {R"({"version":1})", {}, "no command"},
        {R"({"version":1,"command":"format-disk"})", {}, "unknown command \"format-disk\""},
        // Delivering commands name exactly one snippet.
        {R"({"version":1,"command":"type"})", {}, "either a position or a title"},
        {R"({"version":1,"command":"type","position":1,"title":"x"})", {}, "either"},
        {R"({"version":1,"command":"type","position":0})", {}, "whole number"},
        {R"({"version":1,"command":"type","position":-3})", {}, "whole number"},
        {R"({"version":1,"command":"type","position":1.5})", {}, "whole number"},
        {R"({"version":1,"command":"type","position":1e12})", {}, "whole number"},
        {R"({"version":1,"command":"type","position":"2"})", {}, "whole number"},
        {R"({"version":1,"command":"type","title":7})", {}, "title must be a string"},
        {R"({"version":1,"command":"import","snippets":{}})", {}, "snippets array"},
        // Nothing is read in two ways: a key given twice, a field the command does not take or
        // a value of the wrong type is refused, by name.
        {R"({"version":1,"command":"list","command":"quit"})", {}, "\"command\" is given twice"},
        {R"({"version":1,"version":1,"command":"stop"})", {}, "\"version\" is given twice"},
        {R"({"version":1,"command":"type","position":1,"position":2})",
         {},
         "\"position\" is given twice"},
        {R"({"version":1,"command":"import","snippets":[{"title":"a","text":"b","text":"c"}]})",
         {},
         "\"text\" is given twice"},
        {R"({"version":1,"command":"stop","extra":true})", {}, "unknown field \"extra\""},
        {R"({"version":1,"command":"list","position":1})", {}, "unknown field \"position\""},
        {R"({"version":1,"command":"type","position":1,"snippets":[]})",
         {},
         "unknown field \"snippets\""},
        {R"({"version":1,"command":"import","snippets":[],"title":"x"})",
         {},
         "unknown field \"title\""},
        {R"({"version":1,"command":7})", {}, "the command must be a string"},
        // The caller's language is a tag, never text to show or a path to load.
        {R"({"version":1,"command":"stop","language":7})", {}, "language must be a language tag"},
        {R"({"version":1,"command":"stop","language":""})", {}, "language must be a language tag"},
        {R"({"version":1,"command":"stop","language":"../../etc/x"})", {}, "language tag"},
        {R"({"version":1,"command":"stop","language":"de","language":"ru"})",
         {},
         "\"language\" is given twice"},
        {R"({"version":1,"command":null})", {}, "the command must be a string"},
        // Interim replies are asked for by deliveries only.
        {R"({"version":1,"command":"type","position":2,"interim":true})",
         withInterim(delivery(Command::type, 2))},
        {R"({"version":1,"command":"paste","title":"x","interim":false})",
         delivery(Command::paste, {}, QStringLiteral("x"))},
        {R"({"version":1,"command":"type","position":2,"interim":1})", {}, "interim must be true"},
        {R"({"version":1,"command":"list","interim":true})", {}, "unknown field \"interim\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const auto parsed = parseRequest(QByteArray(row.line));
        if (row.request) {
            ASSERT_TRUE(std::holds_alternative<Request>(parsed))
                << std::get<QString>(parsed).toStdString();
            EXPECT_EQ(std::get<Request>(parsed), *row.request);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(parsed));
            EXPECT_TRUE(std::get<QString>(parsed).contains(QLatin1String(row.reason)))
                << std::get<QString>(parsed).toStdString();
        }
    }
}

TEST(ControlProtocolTest, MessagesAreOneLineAndReadBackEqual)
{
    Request request = delivery(Command::type, {}, QStringLiteral("two\nlines \"quoted\""));
    request.language = QStringLiteral("ru-RU");
    const QByteArray line = encode(request);
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(std::get<Request>(parseRequest(line.chopped(1))), request);

    const Reply replies[] = {
        {Status::waiting, QStringLiteral("waiting until no key is held down"), std::nullopt},
        {Status::finished, {}, std::nullopt},
        {Status::usage, QStringLiteral("no snippet at position 9"), std::nullopt},
        {Status::ok, {}, QList<Snippet>{{QUuid::createUuid(), "T\t1", "line\nline\r\n"}}},
        {Status::ok, {}, QList<Snippet>{}},
    };
    for (const Reply& reply : replies) {
        const QByteArray text = encode(reply);
        EXPECT_EQ(text.count('\n'), 1);
        const auto back = parseReply(text.chopped(1));
        ASSERT_TRUE(std::holds_alternative<Reply>(back));
        EXPECT_EQ(std::get<Reply>(back), reply);
    }
    EXPECT_TRUE(std::holds_alternative<QString>(parseReply(R"({"version":1,"status":"maybe"})")));
    EXPECT_TRUE(std::holds_alternative<QString>(
        parseReply(R"({"version":1,"status":"ok","snippets":[{"id":"x","title":"","text":""}]})")));
}

TEST(ControlProtocolTest, ExitCodes)
{
    struct Row
    {
        Status status;
        int delivery;
        int other;
    };
    const Row rows[] = {
        {Status::ok, 0, 0},    {Status::finished, 0, 0}, {Status::stopped, 1, 1},
        {Status::usage, 2, 2}, {Status::failed, 3, 3},   {Status::error, 3, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.status));
        EXPECT_EQ(exitCode(row.status, true), row.delivery);
        EXPECT_EQ(exitCode(row.status, false), row.other);
    }
}

TEST(ControlProtocolTest, AListReplyInPiecesIsTheWholeReplyByteForByte)
{
    // Every ASCII character (the controls, the quote and the backslash escaped), letters of
    // two and three bytes, pairs, and lone surrogates (written as escapes) where a piece may end.
    QString ascii;
    for (char16_t u = 0; u < 0x80; ++u)
        ascii += QChar(u);
    const QString pair = QString::fromUtf8("🙂");
    const QString big = QString(70000, u'ä') + pair + QString(70000, u'x');
    const QList<Snippet> lists[] = {
        {},
        {{QUuid::createUuid(), ascii, ascii}},
        {{QUuid::createUuid(), QString::fromUtf8("Grüße €"), pair + pair + "a" + pair},
         {QUuid::createUuid(), QString(QChar(0xD800)), QString(QChar(0xDC00)) + "x"},
         {QUuid::createUuid(), QString(QChar(0xD83D)) + "a", "b" + QString(QChar(0xD83D))},
         {QUuid::createUuid(), "", ""}},
        {{QUuid::createUuid(), "long", big}, {QUuid::createUuid(), big, "short"}},
    };
    for (const QList<Snippet>& list : lists) {
        for (const QString& message : {QString(), QStringLiteral("a \"message\"")}) {
            const Reply reply{Status::ok, message, list};
            const QByteArray whole = encode(reply);
            for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(65536)}) {
                SCOPED_TRACE(testing::Message() << list.size() << " snippets, pieces of " << piece);
                ReplyWriter writer(reply);
                QByteArray joined;
                qsizetype largest = 0;
                while (!writer.atEnd()) {
                    const QByteArray next = writer.next(piece);
                    ASSERT_FALSE(next.isEmpty());
                    largest = std::max(largest, next.size());
                    joined += next;
                }
                EXPECT_TRUE(writer.next(piece).isEmpty());
                EXPECT_EQ(joined, whole);
                EXPECT_LE(largest, piece + 64) << "a piece is about the size asked for";
            }
        }
    }
}

TEST(ControlProtocolTest, OnlyARefusalOfTheInterimFieldIsAskedAgainWithoutIt)
{
    const Request asked = withInterim(delivery(Command::type, 1));
    // What a server from before interim replies answers.
    const Reply refused{Status::error,
                        QStringLiteral("malformed request: unknown field \"interim\" for type"),
                        std::nullopt};
    const auto again = withoutInterim(asked, refused);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, delivery(Command::type, 1));
    EXPECT_FALSE(withoutInterim(delivery(Command::type, 1), refused)) << "asked once only";
    EXPECT_FALSE(withoutInterim(
        asked, Reply{Status::error, QStringLiteral("unknown field \"x\""), std::nullopt}));
    EXPECT_FALSE(withoutInterim(asked, Reply{Status::usage, refused.message, std::nullopt}));
    EXPECT_FALSE(withoutInterim(asked, Reply{Status::finished, {}, std::nullopt}));
}

TEST(ControlProtocolTest, AnExcerptNeverCutsACharacterInTwo)
{
    const QString pair = QString::fromUtf8("🙂");
    const QString cut = excerpt(QString(39, u'a') + pair + QString(10, u'b'));
    for (qsizetype i = 0; i < cut.size(); ++i) {
        EXPECT_FALSE(cut.at(i).isHighSurrogate() &&
                     (i + 1 == cut.size() || !cut.at(i + 1).isLowSurrogate()))
            << "lone surrogate at " << i;
    }
    EXPECT_TRUE(cut.endsWith(u'…'));
}
