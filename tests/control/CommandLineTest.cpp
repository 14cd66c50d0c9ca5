// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "control/CommandLine.h"

#include "control/ControlServer.h"
#include "control/LocalListener.h"
#include "control/SnippetTransfer.h"
#include "library/Preferences.h"
#include "library/QtPrinters.h"
#include "library/SnippetStore.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>

namespace {

struct Result
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class CommandLineTest : public ::testing::Test
{
protected:
    CommandLineTest()
    {
        env.socketPath = dir.filePath("keyloom.socket");
        env.preferencesPath = dir.filePath("config/Keyloom.json");
        env.startInstance = [this]() -> std::optional<qint64> {
            ++starts;
            return std::nullopt;
        };
    }

    // Runs `keyloom ARGS…` on a thread of its own (it blocks on the socket) while this thread's
    // event loop serves the server, if one listens.
    Result run(QStringList args)
    {
        args.prepend("keyloom");
        auto result = std::make_shared<Result>();
        CommandLine::Environment e = env;
        e.out = [result](const QByteArray& t) { result->out += t; };
        e.err = [result](const QByteArray& t) { result->err += t; };
        auto done = std::async(std::launch::async, [e, args] { return CommandLine::run(args, e); });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            },
            20000));
        result->status = done.get();
        return *result;
    }

    void writeSnippets(const QList<Snippet>& list)
    {
        Preferences prefs(env.preferencesPath);
        prefs.setData(SnippetStore::key, SnippetStore::encode(list));
    }

    QTemporaryDir dir;
    CommandLine::Environment env;
    int starts = 0;
};

const QList<Snippet> two{
    {QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111")), "Greeting",
     "hello"},
    {QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222")), "Two\nlines",
     "a\tb"},
};

} // namespace

TEST(CommandLineArgumentsTest, OnlyCommandsHelpAndVersionLeaveTheAppAlone)
{
    struct Row
    {
        QStringList arguments;
        bool command;
    };
    const Row rows[] = {
        {{"keyloom"}, false},
        {{"keyloom", "-uiTesting"}, false},
        {{"keyloom", "-platform", "offscreen"}, false},
        {{"keyloom", "type", "2"}, true},
        {{"keyloom", "typo"}, true},
        {{"keyloom", "--help"}, true},
        {{"keyloom", "-v"}, true},
        {{"keyloom", "--title=Mail"}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CommandLine::isCommand(row.arguments), row.command)
            << row.arguments.join(' ').toStdString();
}

TEST_F(CommandLineTest, BadUsageExitsTwoWithAReasonAndStartsNothing)
{
    writeFile(dir.filePath("bad.json"), R"([{"title":"A","text":"a"},{"title":"B"}])");
    struct Row
    {
        QStringList arguments;
        const char* says;
    };
    const Row rows[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"snippets"}, "unknown command"},
        {{"--bogus"}, "Unknown option"},
        {{"type"}, "needs the snippet's position"},
        {{"type", "0"}, "\"0\" is not a position"},
        {{"paste", "two"}, "is not a position"},
        {{"deliver", "+2"}, "is not a position"},
        {{"type", "1", "2"}, "needs the snippet's position"},
        {{"type", "1", "--title", "A"}, "not both"},
        {{"stop", "--title", "A"}, "--title goes with"},
        {{"export", "--json"}, "--json goes with list"},
        {{"pick", "now"}, "takes no argument"},
        {{"import"}, "import needs one FILE"},
        {{"import", dir.filePath("missing.json")}, "cannot read"},
        {{"import", dir.filePath("bad.json")}, "nothing imported: entry 2 has no \"text\""},
        {{"export", "a", "b"}, "at most one FILE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const Result r = run(row.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(row.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(starts, 0);
}

TEST_F(CommandLineTest, HelpAndVersion)
{
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"Usage: keyloom", "type N", "--title", "import FILE", "Exit status"})
        EXPECT_TRUE(help.out.contains(word)) << word;
    const Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("keyloom ")) << version.out.toStdString();
}

TEST_F(CommandLineTest, WithoutARunningKeyloom)
{
    writeFile(dir.filePath("good.json"), R"([{"title":"A","text":"a"}])");
    for (const QStringList& args :
         {QStringList{"stop"}, QStringList{"settings"}, QStringList{"quit"},
          QStringList{"import", dir.filePath("good.json")}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, "keyloom: Keyloom is not running\n");
    }
    EXPECT_EQ(starts, 0);
    // Deliveries and the picker start it (here the start fails).
    EXPECT_EQ(run({"type", "1"}).status, 1);
    EXPECT_EQ(run({"pick"}).status, 1);
    EXPECT_EQ(starts, 2);
}

TEST_F(CommandLineTest, ListAndExportReadThePreferencesFileWithoutTouchingIt)
{
    writeSnippets(two);
    const QByteArray stored = [&] {
        QFile f(env.preferencesPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const ino_t inode = inodeOf(env.preferencesPath);
    const QStringList filesBefore = QDir(dir.filePath("config")).entryList(QDir::Files);

    EXPECT_EQ(run({"list"}).out, "1\tGreeting\n2\tTwo lines\n");
    const Result json = run({"list", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(SnippetTransfer::fromJson(QJsonDocument::fromJson(json.out).array()), two);

    // An export over a file others could read leaves a file only the user can read.
    const QString exported = dir.filePath("out.json");
    writeFile(exported, "old");
    QFile::setPermissions(exported, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther | QFileDevice::ReadGroup);
    EXPECT_EQ(run({"export", exported}).status, 0);
    EXPECT_EQ(QFile::permissions(exported), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser);
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const auto entries = SnippetTransfer::readFile(out.readAll());
    EXPECT_EQ(SnippetTransfer::withIds(std::get<QList<SnippetTransfer::Entry>>(entries), {}), two);
    EXPECT_EQ(run({"export"}).out, SnippetTransfer::exportFile(two));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".keyloom-export"),
              QStringList())
        << "no temporary file is left behind";

    // A link planted at the target is refused, and what it leads to is left as it was.
    const QString victim = dir.filePath("victim");
    const QString link = dir.filePath("link.json");
    writeFile(victim, "theirs");
    ASSERT_TRUE(QFile::link(victim, link));
    const Result refused = run({"export", link});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("symbolic link")) << refused.err.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimFile.readAll(), "theirs");

    QFile after(env.preferencesPath);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
    EXPECT_EQ(inodeOf(env.preferencesPath), inode);
    EXPECT_EQ(QDir(dir.filePath("config")).entryList(QDir::Files), filesBefore);
}

TEST_F(CommandLineTest, ExitStatusFollowsTheRunningKeyloomsAnswer)
{
    LocalListener local;
    ASSERT_TRUE(local.listen(env.socketPath));
    QList<Snippet> list = two;
    std::optional<DeliveryOutcome> outcome;
    QString reason;
    QString delivered;
    QStringList languages; // that the running app was asked to answer in
    ControlServer server({
        [&] { return list; },
        [&](const QList<Snippet>& added, std::function<void(bool)> saved) {
            list += added;
            saved(true);
        },
        [&](const Snippet& s, std::optional<TypingMode>, ControlHandlers::Ended ended,
            ControlHandlers::Waiting) {
            delivered = s.text;
            ended(*outcome, *outcome == DeliveryOutcome::failed
                                ? QStringLiteral("no access to send keystrokes")
                                : reason);
        },
        [] {},
        [] {},
        [](const QString&) {},
        [] {},
        [&](const QString& language) {
            languages << language;
            return std::shared_ptr<void>();
        },
    });
    server.listen(&local);

    struct Row
    {
        QStringList arguments;
        std::optional<DeliveryOutcome> outcome;
        int status;
        QByteArray err;
        QString reason = {}; // of a stop
    };
    const Row rows[] = {
        {{"type", "2"}, DeliveryOutcome::finished, 0, ""},
        {{"paste", "--title", "Greeting"}, DeliveryOutcome::stopped, 1, "keyloom: stopped\n"},
        {{"type", "1"},
         DeliveryOutcome::stopped,
         1,
         "keyloom: Typing stopped: the window changed.\n",
         "Typing stopped: the window changed."},
        {{"deliver", "1"}, DeliveryOutcome::failed, 3, "keyloom: no access to send keystrokes\n"},
        {{"type", "3"}, std::nullopt, 2, "keyloom: no snippet at position 3 (there are 2)\n"},
        {{"stop"}, std::nullopt, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        outcome = row.outcome;
        reason = row.reason;
        delivered.clear();
        const Result r = run(row.arguments);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, row.err);
        EXPECT_TRUE(r.out.isEmpty()) << "a command prints nothing on success";
    }

    // What list --json prints, export writes, and import takes back.
    const QString file = dir.filePath("list.json");
    ASSERT_EQ(run({"export", file}).status, 0);
    list.clear();
    EXPECT_TRUE(languages.isEmpty()) << "no language given, none sent";
    env.language = QStringLiteral("de-DE");
    const Result imported = run({"import", file});
    EXPECT_EQ(languages, QStringList{QStringLiteral("de-DE")});
    ASSERT_EQ(imported.status, 0);
    EXPECT_EQ(imported.out, QByteArray("Imported 2 snippets.\n"));
    EXPECT_EQ(list, two);
    EXPECT_EQ(QJsonDocument::fromJson(run({"list", "--json"}).out).array(),
              SnippetTransfer::toJson(two));
    EXPECT_EQ(starts, 0);
}

TEST_F(CommandLineTest, ADeliveryThatWaitsSaysWhyOnceAndStillEndsAsItEnds)
{
    LocalListener local;
    ASSERT_TRUE(local.listen(env.socketPath));
    bool menuOpen = false;
    ControlHandlers handlers;
    handlers.snippets = [] { return two; };
    // The delivery waits for a held key, then for a menu of ours, then for the key again.
    handlers.deliver = [&](const Snippet&, std::optional<TypingMode>, ControlHandlers::Ended ended,
                           ControlHandlers::Waiting waiting) {
        waiting(true);
        QTimer::singleShot(1500, [&menuOpen] { menuOpen = true; });
        QTimer::singleShot(2500, [&menuOpen] { menuOpen = false; });
        QTimer::singleShot(3000, [ended, waiting] {
            waiting(false);
            ended(DeliveryOutcome::finished, {});
        });
    };
    handlers.ownMenuOpen = [&] { return menuOpen; };
    ControlServer server(handlers);
    server.listen(&local);

    const Result r = run({"type", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, QByteArray("keyloom: waiting until no key is held down\n"
                                "keyloom: waiting for the Keyloom menu or the picker to close\n"));
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(CommandLineTest, AKeyloomFromBeforeInterimRepliesIsAskedAgainWithoutThem)
{
    // What such a Keyloom does: it refuses the field it does not know, and answers the request
    // that comes without it.
    LocalListener local;
    ASSERT_TRUE(local.listen(env.socketPath));
    QList<QByteArray> requests;
    QObject::connect(&local, &LocalListener::connected, [&](QLocalSocket* socket) {
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [&requests, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            requests << line;
            socket->write(
                line.contains("\"interim\"")
                    ? R"({"message":"malformed request: unknown field \"interim\" for type","status":"error","version":1})"
                      "\n"
                    : R"({"status":"finished","version":1})"
                      "\n");
            socket->disconnectFromServer();
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    });

    const Result r = run({"type", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].contains("\"interim\":true"));
    EXPECT_FALSE(requests[1].contains("interim"));
    EXPECT_TRUE(requests[1].contains("\"position\":2"));
}
