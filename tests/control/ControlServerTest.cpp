// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "control/ControlServer.h"

#include "control/LocalListener.h"
#include "library/QtPrinters.h"
#include "support/FakeTypingEnvironment.h"
#include "typing/TypingController.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using ControlProtocol::Reply;
using Status = Reply::Status;

namespace {

// Handlers that record what the server asked of the app; deliveries wait until the test ends them.
struct FakeApp
{
    QList<Snippet> list{{QUuid::createUuid(), "Greeting", "hello"},
                        {QUuid::createUuid(), "Twin", "first"},
                        {QUuid::createUuid(), "Twin", "second"}};
    struct Delivery
    {
        Snippet snippet;
        std::optional<TypingMode> mode;
        ControlHandlers::Ended ended;
        ControlHandlers::Waiting waiting;
    };
    std::vector<Delivery> deliveries;
    QStringList calls;
    bool saves = true;      // whether an import reaches the disk
    bool deferSave = false; // the save's answer is kept in pendingSave for the test to give
    std::function<void(bool)> pendingSave;
    bool menuOpen = false; // whether a menu of ours has the keyboard
    qsizetype room = 1000; // the most snippets the stored file has room for
    int appends = 0;
    int listed = 0;        // how often the list was asked for

    ControlHandlers handlers()
    {
        return {
            [this] {
                ++listed;
                return list;
            },
            [this](const QList<Snippet>& added, std::function<void(bool)> saved) {
                ++appends;
                list += added;
                if (deferSave)
                    pendingSave = std::move(saved);
                else
                    saved(saves);
            },
            [this](const Snippet& s, std::optional<TypingMode> mode, ControlHandlers::Ended ended,
                   ControlHandlers::Waiting waiting) {
                deliveries.push_back({s, mode, std::move(ended), std::move(waiting)});
            },
            [this] { calls << "stop"; },
            [this] { calls << "pick"; },
            [this](const QString& id) { calls << "open " + id; },
            [this] { calls << "quit"; },
            {},
            [this] { return menuOpen; },
            [this](const QList<Snippet>& whole) { return whole.size() <= room; },
        };
    }
};

// Runs `line` through the server; the replies given so far.
std::vector<Reply> answersTo(ControlServer& server, const QByteArray& line)
{
    auto replies = std::make_shared<std::vector<Reply>>();
    server.handle(line, [replies](const Reply& r) { replies->push_back(r); });
    return *replies;
}

// A request line over a real socket; the reply line (empty when none came).
QByteArray exchange(const QString& path, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000))
        return "(no connection)";
    socket.write(bytes);
    socket.flush();
    QByteArray reply;
    // A reply that does not end in time is returned as far as it came.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            reply += socket.readAll();
            return reply.endsWith('\n') || socket.state() == QLocalSocket::UnconnectedState;
        },
        5000));
    return reply;
}

// A connection that sends nothing, made without the event loop; -1 when none could be made.
int rawConnection(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed `fd` (end of file without a byte).
bool closedByServer(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// A connection that has sent `line` and reads nothing; -1 when none could be made.
int requestOnly(const QString& path, const QByteArray& line)
{
    const int fd = rawConnection(path);
    if (fd >= 0 && ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) != line.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads `fd` to its end (or the first line's end) on a thread of its own, serving this thread's
// event loop meanwhile.
QByteArray readReply(int fd, int timeoutMs = 20000)
{
    auto reading = std::async(std::launch::async, [fd] {
        QByteArray reply;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return reply;
            reply.append(buffer, n);
            if (reply.endsWith('\n'))
                return reply;
        }
    });
    if (!QTest::qWaitFor(
            [&] {
                return reading.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            },
            timeoutMs)) {
        ::shutdown(fd, SHUT_RDWR); // ends the read
    }
    return reading.get();
}

const QByteArray listRequest = "{\"version\":1,\"command\":\"list\"}\n";

} // namespace

TEST(ControlServerTest, ADeliveryIsAnsweredWhenItEndsWithHowItEnded)
{
    FakeApp app;
    ControlServer server(app.handlers());
    struct Row
    {
        QByteArray request;
        QString delivered; // text of the chosen snippet
        std::optional<TypingMode> mode;
        DeliveryOutcome outcome;
        QString reason;
        Reply reply;
    };
    const Row rows[] = {
        {R"({"version":1,"command":"type","position":1})",
         "hello",
         TypingMode::type,
         DeliveryOutcome::finished,
         {},
         {Status::finished, {}, std::nullopt}},
        {R"({"version":1,"command":"paste","position":3})",
         "second",
         TypingMode::paste,
         DeliveryOutcome::stopped,
         {},
         {Status::stopped, "stopped", std::nullopt}},
        // Stopped by the app, not the user: the reason goes to the caller.
        {R"({"version":1,"command":"type","position":1})",
         "hello",
         TypingMode::type,
         DeliveryOutcome::stopped,
         "Typing stopped: the window changed.",
         {Status::stopped, "Typing stopped: the window changed.", std::nullopt}},
        // The first of two snippets with the same title.
        {R"({"version":1,"command":"deliver","title":"Twin"})",
         "first",
         std::nullopt,
         DeliveryOutcome::failed,
         "no access to send keystrokes",
         {Status::failed, "no access to send keystrokes", std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request.toStdString());
        app.deliveries.clear();
        std::vector<Reply> replies;
        server.handle(row.request, [&](const Reply& r) { replies.push_back(r); });
        ASSERT_EQ(app.deliveries.size(), 1u);
        EXPECT_EQ(app.deliveries[0].snippet.text, row.delivered);
        EXPECT_EQ(app.deliveries[0].mode, row.mode);
        EXPECT_TRUE(replies.empty()) << "no reply before the delivery has ended";
        app.deliveries[0].ended(row.outcome, row.reason);
        app.deliveries[0].ended(DeliveryOutcome::finished, {}); // a second end changes nothing
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], row.reply);
    }
}

TEST(ControlServerTest, AnUnknownPositionOrTitleDeliversNothing)
{
    FakeApp app;
    ControlServer server(app.handlers());
    for (const char* line : {R"({"version":1,"command":"type","position":4})",
                             R"({"version":1,"command":"type","position":99})",
                             R"({"version":1,"command":"paste","title":"greeting"})"}) {
        SCOPED_TRACE(line);
        const std::vector<Reply> replies = answersTo(server, line);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].status, Status::usage);
        EXPECT_FALSE(replies[0].message.isEmpty());
    }
    EXPECT_EQ(answersTo(server, R"({"version":1,"command":"type","position":4})")[0].message,
              "no snippet at position 4 (there are 3)");
    EXPECT_TRUE(app.deliveries.empty());
}

TEST(ControlServerTest, CommandsReachTheirHandlers)
{
    FakeApp app;
    ControlServer server(app.handlers());
    for (const char* command : {"pick", "stop", "settings", "snippets", "quit"}) {
        const QByteArray line = QByteArray(R"({"version":1,"command":")") + command + "\"}";
        EXPECT_EQ(answersTo(server, line), std::vector<Reply>{Reply{}}) << command;
    }
    EXPECT_EQ(app.calls, QStringList({"pick", "stop", "open settings", "open snippets", "quit"}));

    const std::vector<Reply> listed = answersTo(server, R"({"version":1,"command":"list"})");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].snippets, app.list);
}

TEST(ControlServerTest, ARefusalIsWordedInTheCallersLanguage)
{
    FakeApp app;
    ControlHandlers handlers = app.handlers();
    // A stand-in translation: while a language is spoken, the server's words are marked with it.
    QString speaking;
    QStringList asked;
    handlers.speak = [&](const QString& language) {
        asked << language;
        speaking = language;
        return std::shared_ptr<void>(nullptr, [&](void*) { speaking.clear(); });
    };
    ControlServer server(std::move(handlers));
    std::vector<QString> spokenAtAnswer;
    server.handle(R"({"version":1,"command":"type","position":9,"language":"ru-RU"})",
                  [&](const Reply& r) {
                      EXPECT_EQ(r.status, Status::usage);
                      spokenAtAnswer.push_back(speaking);
                  });
    EXPECT_EQ(spokenAtAnswer, std::vector<QString>{QStringLiteral("ru-RU")});
    EXPECT_TRUE(speaking.isEmpty()) << "the app's own language is back after the reply";
    // Without a language the app's own is kept.
    answersTo(server, R"({"version":1,"command":"stop"})");
    EXPECT_EQ(asked, QStringList{QStringLiteral("ru-RU")});
}

TEST(ControlServerTest, ImportAppendsAValidListAndRefusesAnInvalidOneWhole)
{
    FakeApp app;
    ControlServer server(app.handlers());
    const QList<Snippet> before = app.list;
    const QString takenId = before[0].id.toString(QUuid::WithoutBraces);

    const std::vector<Reply> refused = answersTo(
        server,
        R"({"version":1,"command":"import","snippets":[{"title":"ok","text":"1"},{"title":"bad"}]})");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, Status::usage);
    EXPECT_EQ(refused[0].message, "entry 2 has no \"text\"");
    EXPECT_EQ(app.list, before);

    const QByteArray good =
        R"({"version":1,"command":"import","snippets":[{"title":"new","text":"1","id":")" +
        takenId.toLatin1() + R"("},{"title":"newer","text":"2"}]})";
    EXPECT_EQ(answersTo(server, good), std::vector<Reply>{Reply{}});
    ASSERT_EQ(app.list.size(), 5);
    EXPECT_EQ(app.list.mid(0, 3), before);
    EXPECT_EQ(app.list[3].title, "new");
    EXPECT_NE(app.list[3].id, before[0].id) << "a taken id is not reused";

    // Not on disk: not done.
    app.saves = false;
    const std::vector<Reply> unsaved = answersTo(
        server, R"({"version":1,"command":"import","snippets":[{"title":"x","text":"y"}]})");
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].status, Status::failed);
    EXPECT_TRUE(unsaved[0].message.contains("could not be saved"));

    // More than the stored file has room for: refused whole, before anything is added.
    app.saves = true;
    app.room = app.list.size() + 1;
    const int appends = app.appends;
    const QList<Snippet> full = app.list;
    const std::vector<Reply> tooLarge = answersTo(
        server,
        R"({"version":1,"command":"import","snippets":[{"title":"a","text":"1"},{"title":"b","text":"2"}]})");
    ASSERT_EQ(tooLarge.size(), 1u);
    EXPECT_EQ(tooLarge[0].status, Status::usage);
    EXPECT_EQ(tooLarge[0].message, "the snippets were not added: the library would be larger "
                                   "than 64 MB, the most Keyloom reads");
    EXPECT_EQ(app.list, full);
    EXPECT_EQ(app.appends, appends);
    app.room = 1000;

    // The reply waits for the save, however long it takes.
    app.deferSave = true;
    std::vector<Reply> later;
    server.handle(R"({"version":1,"command":"import","snippets":[{"title":"z","text":"z"}]})",
                  [&later](const Reply& r) { later.push_back(r); });
    EXPECT_TRUE(later.empty());
    ASSERT_TRUE(app.pendingSave);
    app.pendingSave(true);
    EXPECT_EQ(later, std::vector<Reply>{Reply{}});
}

TEST(ControlServerTest, OverTheSocketBadRequestsGetAnErrorAndTheServerKeepsAnswering)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("control.socket");
    LocalListener local;
    ASSERT_TRUE(local.listen(path));
    FakeApp app;
    ControlServer server(app.handlers());
    server.listen(&local);

    const QByteArray huge(ControlProtocol::maxRequestBytes + 10, 'x');
    for (const QByteArray& bad : {QByteArray("{\"version\":1,\"command\"\n"), QByteArray("\n"),
                                  QByteArray("\xff\xfe\x00garbage\n", 11), huge}) {
        SCOPED_TRACE(bad.left(40).toStdString());
        const QByteArray reply = exchange(path, bad);
        ASSERT_TRUE(reply.endsWith('\n')) << reply.toStdString();
        const auto parsed = ControlProtocol::parseReply(reply.chopped(1));
        ASSERT_TRUE(std::holds_alternative<Reply>(parsed));
        EXPECT_EQ(std::get<Reply>(parsed).status, Status::error);
    }
    EXPECT_EQ(exchange(path, "{\"version\":1,\"command\":\"stop\"}\n"),
              "{\"status\":\"ok\",\"version\":1}\n");
    EXPECT_EQ(app.calls, QStringList{"stop"});
}

TEST(ControlServerTest, DeliveriesStillRunningAreAnsweredStoppedWhenTheServerGoes)
{
    FakeApp app;
    std::vector<Reply> replies;
    {
        ControlServer server(app.handlers());
        server.handle(R"({"version":1,"command":"type","position":1})",
                      [&](const Reply& r) { replies.push_back(r); });
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, Status::stopped);
    app.deliveries[0].ended(DeliveryOutcome::finished, {}); // too late: nobody to tell
    EXPECT_EQ(replies.size(), 1u);
}

TEST(ControlServerTest, DeliverThroughATypingControllerEndsAsTheControllerSays)
{
    FakeTypingEnvironment fake(VirtualClock::Mode::manual);
    TypingController typing(fake.environment());
    const ControlHandlers::Deliver deliver = ControlHandlers::deliverThrough(typing);
    std::vector<std::pair<DeliveryOutcome, QString>> ended;
    const auto record = [&](DeliveryOutcome o, const QString& reason) {
        ended.emplace_back(o, reason);
    };

    deliver(Snippet{QUuid::createUuid(), "a", "aaaa"}, TypingMode::type, record, {});
    drainEvents();
    deliver(Snippet{QUuid::createUuid(), "b", "bb"}, std::nullopt, record,
            {}); // replaces the first
    drainEvents();
    fake.clock()->advanceUntilIdle();
    drainEvents();
    fake.setTrusted(false);
    deliver(Snippet{QUuid::createUuid(), "c", "c"}, std::nullopt, record, {});

    using E = std::pair<DeliveryOutcome, QString>;
    EXPECT_EQ(ended, (std::vector<E>{{DeliveryOutcome::stopped, {}},
                                     {DeliveryOutcome::finished, {}},
                                     {DeliveryOutcome::failed, "no access to send keystrokes"}}));
}

TEST(ControlServerTest, ErrorRepliesNeverCarryTheRequestBack)
{
    FakeApp app;
    ControlServer server(app.handlers());
    const QByteArray big(4 * 1024 * 1024, 'T');
    const QByteArray rows[] = {
        R"({"version":1,"command":"paste","title":")" + big + R"("})",
        R"({"version":1,"command":")" + big + R"("})",
        R"({"version":1,"command":"list",")" + big + R"(":1})",
        R"({"version":1,"command":"list",")" + big + R"(":1,")" + big + R"(":2})",
    };
    for (const QByteArray& line : rows) {
        SCOPED_TRACE(line.left(60).toStdString());
        const std::vector<Reply> replies = answersTo(server, line);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_NE(replies[0].status, Status::ok);
        EXPECT_LT(replies[0].message.size(), 200) << replies[0].message.left(200).toStdString();
        EXPECT_TRUE(replies[0].message.contains("TTTT")) << "the reply names what it refused";
    }
    EXPECT_TRUE(app.calls.isEmpty());
    EXPECT_TRUE(app.deliveries.empty());
}

TEST(ControlServerTest, IdleConnectionsBeyondTheCapAreClosedAtOnceAndTheRestInTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("control.socket");
    LocalListener local;
    ASSERT_TRUE(local.listen(path));
    FakeApp app;
    ControlServer server(app.handlers());
    server.setLimits(8, 300);
    server.listen(&local);

    std::vector<int> idle;
    for (int i = 0; i < 30; ++i)
        idle.push_back(rawConnection(path));
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::count_if(idle.begin(), idle.end(), closedByServer) >= 22; }, 5000))
        << "connections beyond the cap are closed without waiting";
    EXPECT_EQ(server.connectionCount(), 8);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(idle.begin(), idle.end(), closedByServer); }, 5000))
        << "connections that send no request are closed after the idle time";
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 5000));

    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(exchange(path, "{\"version\":1,\"command\":\"stop\"}\n"),
              "{\"status\":\"ok\",\"version\":1}\n");
    for (const int fd : idle)
        ::close(fd);
}

TEST(ControlServerTest, TheListenerOutlivesRunningOutOfFileDescriptors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("control.socket");
    LocalListener local;
    local.setRetryInterval(20);
    ASSERT_TRUE(local.listen(path));
    FakeApp app;
    ControlServer server(app.handlers());
    server.listen(&local);

    // Under UndefinedBehaviorSanitizer a call on a polymorphic object is checked by reading its
    // vtable, and the runtime first tests that memory through a pipe: with no descriptor free it
    // takes every such call for one on an invalid vptr (and cannot read a suppressions file
    // then either). A check it has passed once is remembered, so the type the listener's warning
    // goes through (QDebug's QTextStream) is checked here, while descriptors are free.
    QString warmUp;
    QDebug(&warmUp) << "";

    // Room for a few more descriptors only: the connections below take them all, so accepting
    // runs out of them.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(lowestFree + 16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> clients;
    for (int i = 0; i < 64; ++i) {
        const int fd = rawConnection(path);
        if (fd < 0)
            break;
        clients.push_back(fd);
    }
    QTest::qWait(200); // the server tries to accept them, and fails for want of descriptors
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_GE(clients.size(), 8u);
    EXPECT_TRUE(local.isListening());
    EXPECT_TRUE(QFileInfo::exists(path)) << "the socket file stays";
    for (const int fd : clients)
        ::close(fd);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 5000));

    EXPECT_EQ(exchange(path, "{\"version\":1,\"command\":\"stop\"}\n"),
              "{\"status\":\"ok\",\"version\":1}\n");
    EXPECT_EQ(app.calls, QStringList{"stop"});
}

TEST(ControlServerTest, AListGoesOutAsItIsReadAndAReaderThatTakesNothingCostsLittle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("control.socket");
    LocalListener local;
    ASSERT_TRUE(local.listen(path));
    FakeApp app;
    app.list.clear();
    for (int i = 0; i < 4000; ++i)
        app.list.append({QUuid::createUuid(), QStringLiteral("Title %1").arg(i),
                         QString(1000, QChar(u'a' + i % 26))});
    const QByteArray whole = ControlProtocol::encode(Reply{Status::ok, {}, app.list});
    ControlServer server(app.handlers());
    server.setLimits(16, 2000);
    server.listen(&local);

    std::vector<int> hanging;
    for (int i = 0; i < 6; ++i)
        hanging.push_back(requestOnly(path, listRequest));
    ASSERT_EQ(std::count(hanging.begin(), hanging.end(), -1), 0);
    const int reader = requestOnly(path, listRequest);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.listed == 7; }, 5000));
    // The list changes after it was asked for: the replies hold the list as it was then.
    const QList<Snippet> asked = app.list;
    app.list.clear();
    QTest::qWait(300);
    EXPECT_LE(server.pendingReplyBytes(), 7 * 2 * ControlServer::pieceBytes)
        << "replies wait in pieces, not whole (" << whole.size() << " bytes each)";

    const QByteArray got = readReply(reader);
    EXPECT_TRUE(got == whole) << "the reply is the list as asked for (" << got.size() << " of "
                              << whole.size() << " bytes)";
    ::close(reader);
    app.list = asked;
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() <= 6; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 5000))
        << "readers that take nothing for the idle time are let go";
    EXPECT_EQ(server.pendingReplyBytes(), 0);
    for (const int fd : hanging)
        ::close(fd);
    EXPECT_EQ(exchange(path, "{\"version\":1,\"command\":\"stop\"}\n"),
              "{\"status\":\"ok\",\"version\":1}\n");
}

TEST(ControlServerTest, ACommandIsHeardWhenIdleConnectionsFillEveryPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("control.socket");
    LocalListener local;
    ASSERT_TRUE(local.listen(path));
    FakeApp app;
    ControlServer server(app.handlers());
    server.setLimits(4, 60000);
    server.listen(&local);

    std::vector<int> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(rawConnection(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 4; }, 5000));
    EXPECT_EQ(exchange(path, "{\"version\":1,\"command\":\"stop\"}\n"),
              "{\"status\":\"ok\",\"version\":1}\n");
    EXPECT_EQ(app.calls, QStringList{"stop"});
    EXPECT_TRUE(closedByServer(idle[0])) << "the longest idle one made room";
    EXPECT_FALSE(closedByServer(idle[1]));

    // Places held by commands being answered (deliveries still running) are kept: a new
    // connection is closed unheard.
    std::vector<int> waiting;
    for (int i = 0; i < 4; ++i)
        waiting.push_back(
            requestOnly(path, "{\"version\":1,\"command\":\"type\",\"position\":1}\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.deliveries.size() == 4; }, 5000));
    EXPECT_EQ(exchange(path, "{\"version\":1,\"command\":\"stop\"}\n"), "");
    EXPECT_EQ(app.calls, QStringList{"stop"});
    for (FakeApp::Delivery& d : app.deliveries)
        d.ended(DeliveryOutcome::finished, {});
    for (const int fd : waiting) {
        EXPECT_EQ(readReply(fd), "{\"status\":\"finished\",\"version\":1}\n");
        ::close(fd);
    }
    for (const int fd : idle)
        ::close(fd);
}

TEST(ControlServerTest, AWaitingDeliveryIsToldWhyOncePerReasonWhenItAsked)
{
    FakeApp app;
    ControlServer server(app.handlers());
    std::vector<Reply> replies;
    server.handle(R"({"version":1,"command":"type","position":1,"interim":true})",
                  [&](const Reply& r) { replies.push_back(r); });
    ASSERT_EQ(app.deliveries.size(), 1u);
    const ControlHandlers::Waiting waiting = app.deliveries[0].waiting;
    ASSERT_TRUE(waiting);

    // A short wait, as between keystrokes, is not worth a word.
    waiting(true);
    waiting(false);
    QTest::qWait(ControlServer::waitToldAfterMs * 2);
    EXPECT_TRUE(replies.empty());

    const Reply heldKey{Status::waiting, "waiting until no key is held down", std::nullopt};
    const Reply menu{Status::waiting, "waiting for the Keyloom menu or the picker to close",
                     std::nullopt};
    waiting(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !replies.empty(); }, 3000));
    EXPECT_EQ(replies, (std::vector<Reply>{heldKey}));
    app.menuOpen = true; // the key went up, and a menu of ours took the keyboard
    EXPECT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, 3000));
    waiting(false);
    waiting(true);
    app.menuOpen = false;
    QTest::qWait(ControlServer::waitToldAfterMs * 3);
    app.deliveries[0].ended(DeliveryOutcome::finished, {});
    EXPECT_EQ(replies, (std::vector<Reply>{heldKey, menu, {Status::finished, {}, std::nullopt}}));

    // A wait for a menu that closes ends a moment later; that moment is no held key.
    replies.clear();
    server.handle(R"({"version":1,"command":"type","position":1,"interim":true})",
                  [&](const Reply& r) { replies.push_back(r); });
    app.menuOpen = true;
    app.deliveries.back().waiting(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !replies.empty(); }, 3000));
    app.menuOpen = false;
    QTest::qWait(ControlServer::waitToldAfterMs * 3);
    app.deliveries.back().ended(DeliveryOutcome::finished, {});
    EXPECT_EQ(replies, (std::vector<Reply>{menu, {Status::finished, {}, std::nullopt}}));

    // A command that did not ask (one from before interim replies) gets its one reply only.
    replies.clear();
    server.handle(R"({"version":1,"command":"type","position":1})",
                  [&](const Reply& r) { replies.push_back(r); });
    ASSERT_EQ(app.deliveries.size(), 3u);
    app.deliveries[2].waiting(true);
    QTest::qWait(ControlServer::waitToldAfterMs * 3);
    app.deliveries[2].ended(DeliveryOutcome::finished, {});
    EXPECT_EQ(replies, (std::vector<Reply>{Reply{Status::finished, {}, std::nullopt}}));
}

TEST(ControlServerTest, ALongRequestIsReadOnAWorkerAndAnsweredAsAShortOneIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("control.socket");
    LocalListener local;
    ASSERT_TRUE(local.listen(path));

    QByteArray entries;
    for (int i = 0; i < 3000; ++i)
        entries += (i ? "," : "") + QByteArray(R"({"title":"t)") + QByteArray::number(i) +
                   R"(","text":")" + QByteArray(40, 'x') + R"("})";
    const QByteArray rows[] = {
        R"({"version":1,"command":"import","snippets":[)" + entries + "]}",
        R"({"version":1,"command":"import","snippets":[)" + entries + R"(,{"title":"no text"}]})",
        R"({"version":1,"command":"import","snippets":[)" + entries + "]",
        R"({"version":1,"command":"import","command":"quit","snippets":[)" + entries + "]}",
    };
    for (const QByteArray& line : rows) {
        SCOPED_TRACE(line.right(40).toStdString());
        ASSERT_GE(line.size(), ControlServer::readElsewhereBytes);
        FakeApp here;
        here.list.clear();
        const std::vector<Reply> direct = [&] {
            ControlServer server(here.handlers());
            return answersTo(server, line);
        }();
        ASSERT_EQ(direct.size(), 1u);

        FakeApp app;
        app.list.clear();
        ControlServer server(app.handlers());
        server.listen(&local);
        const QByteArray reply = exchange(path, line + '\n');
        const auto parsed = ControlProtocol::parseReply(reply.chopped(1));
        ASSERT_TRUE(std::holds_alternative<Reply>(parsed)) << reply.toStdString();
        EXPECT_EQ(std::get<Reply>(parsed), direct[0]);
        EXPECT_EQ(app.list.size(), here.list.size());
        EXPECT_TRUE(app.calls.isEmpty());
    }
}
