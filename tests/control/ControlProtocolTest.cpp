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
