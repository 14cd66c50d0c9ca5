// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "control/LocalTrust.h"

#include "control/CommandLine.h"
#include "control/ControlServer.h"
#include "control/LocalListener.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t otherUid = 65534;

sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// Reads until end of file or 3 s of silence; the number of bytes read.
long drain(int fd)
{
    long total = 0;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 3000) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

// A process of another user (uid 65534), forked from this one: it only makes system calls, and
// writes one number to the parent when it is done.
class OtherUser
{
public:
    // The child runs `body` as the other user; `ready` lets it tell when it listens.
    template <typename Body>
    explicit OtherUser(Body body)
    {
        if (::pipe(m_report) != 0 || ::pipe(m_ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_report[0]);
            ::close(m_ready[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(otherUid) != 0 || ::setuid(otherUid) != 0)
                ::_exit(2);
            const long result = body(m_ready[1]);
            [[maybe_unused]] auto n = ::write(m_report[1], &result, sizeof result);
            ::_exit(0);
        }
        ::close(m_report[1]);
        ::close(m_ready[1]);
    }
    ~OtherUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_report[0]);
        ::close(m_ready[0]);
    }

    bool waitReady()
    {
        char byte;
        pollfd p{m_ready[0], POLLIN, 0};
        return ::poll(&p, 1, 5000) > 0 && ::read(m_ready[0], &byte, 1) == 1;
    }
    // The child's number, while this thread's event loop runs; nullopt when none came.
    std::optional<long> result()
    {
        std::optional<long> value;
        [[maybe_unused]] const bool done = QTest::qWaitFor(
            [&] {
                pollfd p{m_report[0], POLLIN, 0};
                if (::poll(&p, 1, 0) <= 0)
                    return false;
                long n = 0;
                if (::read(m_report[0], &n, sizeof n) == sizeof n)
                    value = n;
                return true;
            },
            10000);
        return value;
    }

private:
    pid_t m_pid = -1;
    int m_report[2] = {-1, -1};
    int m_ready[2] = {-1, -1};
};

// A server of the other user at `path`: how many bytes its one connection sent it.
long impostorServer(const QByteArray& path, int ready)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 4) != 0)
        return -1;
    [[maybe_unused]] auto n = ::write(ready, "r", 1);
    const int c = ::accept(s, nullptr, nullptr);
    return c < 0 ? -2 : drain(c);
}

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

TEST(LocalTrustTest, TheRuntimeFolderIsXdgOnlyWhenPrivateAndTheFallbackOnlyWhenOurs)
{
    QTemporaryDir dir;
    const QString fallback = dir.filePath("fallback");
    const QString xdg = dir.filePath("xdg");
    struct Row
    {
        const char* name;
        std::function<void()> setUp; // makes `xdg` and `fallback`
        QString expected;            // the folder chosen
        bool needsRoot = false;
    };
    const auto folder = [](const QString& path, mode_t mode) {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
    };
    const auto ownedByOther = [](const QString& path) {
        return ::chown(QFile::encodeName(path).constData(), otherUid, otherUid) == 0;
    };
    const Row rows[] = {
        {"private XDG folder", [&] { folder(xdg, 0700); }, xdg},
        {"XDG folder readable by others", [&] { folder(xdg, 0755); }, xdg},
        {"XDG folder open to all, as /tmp", [&] { folder(xdg, 01777); }, fallback},
        {"XDG folder writable by the group", [&] { folder(xdg, 0770); }, fallback},
        {"XDG folder is a link to a private one",
         [&] {
             folder(dir.filePath("real"), 0700);
             QFile::link(dir.filePath("real"), xdg);
         },
         fallback},
        {"XDG is a file", [&] { writeFile(xdg, "x"); }, fallback},
        {"XDG folder of another user",
         [&] {
             folder(xdg, 0700);
             ownedByOther(xdg);
         },
         fallback, true},
        {"fallback folder left open", [&] { folder(fallback, 0755); }, QString()},
        {"fallback folder is a link",
         [&] {
             folder(dir.filePath("real"), 0700);
             QFile::link(dir.filePath("real"), fallback);
         },
         QString()},
        {"fallback path is a file", [&] { writeFile(fallback, "x"); }, QString()},
        {"fallback folder made by another user",
         [&] {
             folder(fallback, 0700);
             ownedByOther(fallback);
         },
         QString(), true},
    };
    const QByteArray savedXdg = qgetenv("XDG_RUNTIME_DIR");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && !isRoot())
            continue;
        for (const QString& path : {xdg, fallback, dir.filePath("real")}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
        }
        row.setUp();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
        EXPECT_EQ(LocalTrust::runtimeFolder(fallback), row.expected);
    }
    // Without XDG_RUNTIME_DIR the fallback is made, for the user alone.
    QDir(fallback).removeRecursively();
    QFile::remove(fallback);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(LocalTrust::runtimeFolder(fallback), fallback);
    struct stat st
    {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    qputenv("XDG_RUNTIME_DIR", savedXdg);
}

TEST(LocalTrustTest, AnotherUsersConnectionIsClosedUnansweredAndNothingIsDone)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root, to connect as a second user";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString path = dir.filePath("control.socket");
    LocalListener listener;
    ASSERT_TRUE(listener.listen(path));
    // A hole someone else could get through: the socket itself open to all.
    ::chmod(QFile::encodeName(path).constData(), 0666);
    QStringList calls;
    ControlHandlers handlers;
    handlers.stop = [&] { calls << "stop"; };
    handlers.quit = [&] { calls << "quit"; };
    ControlServer server(handlers);
    server.listen(&listener);

    OtherUser client([address = addressOf(QFile::encodeName(path))](int) -> long {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return -1;
        const char request[] = "{\"version\":1,\"command\":\"quit\"}\n";
        [[maybe_unused]] auto n = ::write(s, request, sizeof request - 1);
        return drain(s);
    });
    EXPECT_EQ(client.result(), 0L) << "connected, and got not a byte back";
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(LocalTrustTest, TheCommandSendsNothingToAnotherUsersServer)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root, to listen as a second user";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 01777);
    const QString path = dir.filePath("keyloom.socket");
    writeFile(dir.filePath("secrets.json"), R"([{"title":"PIN","text":"4711"}])");

    for (const QStringList& command :
         {QStringList{"keyloom", "import", dir.filePath("secrets.json")},
          QStringList{"keyloom", "type", "1"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        QFile::remove(path);
        OtherUser impostor(
            [name = QFile::encodeName(path)](int ready) { return impostorServer(name, ready); });
        ASSERT_TRUE(impostor.waitReady());

        CommandLine::Environment env;
        env.socketPath = path;
        env.preferencesPath = dir.filePath("Keyloom.json");
        int starts = 0;
        env.startInstance = [&]() -> std::optional<qint64> {
            ++starts;
            return std::nullopt;
        };
        QByteArray err;
        env.out = [](const QByteArray&) {};
        env.err = [&](const QByteArray& text) { err += text; };
        EXPECT_EQ(CommandLine::run(command, env), 3);
        EXPECT_TRUE(err.contains("another user")) << err.toStdString();
        EXPECT_EQ(starts, 0);
        EXPECT_EQ(impostor.result(), 0L) << "the impostor got not a byte";
    }
}
