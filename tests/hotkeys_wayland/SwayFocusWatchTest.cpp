// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "hotkeys/wayland/SwayFocusWatch.h"
#include "support/EventLoopWait.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <thread>

namespace {

constexpr quint32 windowEvent = 0x80000003;
constexpr quint32 workspaceEvent = 0x80000000;

QByteArray message(quint32 type, const QByteArray& payload)
{
    QByteArray bytes("i3-ipc", 6);
    const quint32 fields[2] = {qToLittleEndian(quint32(payload.size())), qToLittleEndian(type)};
    bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return bytes + payload;
}

QByteArray windowFocus(int id)
{
    return message(
        windowEvent,
        QStringLiteral(R"({"change":"focus","container":{"id":%1,"name":"w"}})").arg(id).toUtf8());
}

QByteArray seats(int focus)
{
    return message(101, QStringLiteral(R"([{"name":"seat0","focus":%1}])").arg(focus).toUtf8());
}

// A sway IPC socket served from a thread of its own (the watch waits for its first answers
// without running an event loop): it answers the subscription and the seats request, writing
// `beforeAnswer` between the two answers and `afterAnswer` after them. Each later question is
// answered with the next of `later` (written whole: events, then the answer), or not at all
// once they are used up.
class FakeSway
{
public:
    FakeSway(QByteArray beforeAnswer, QByteArray afterAnswer, std::vector<QByteArray> later = {})
    {
        m_path = m_dir.filePath(QStringLiteral("sway-ipc.sock")).toStdString();
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        m_thread = std::thread([this, beforeAnswer, afterAnswer, later] {
            m_client = ::accept(m_listener, nullptr, nullptr);
            readMessage(); // subscribe
            readMessage(); // get_seats
            send(message(2, R"({"success":true})") + beforeAnswer + seats(7) + afterAnswer);
            m_served.set_value();
            for (const QByteArray& reply : later) {
                if (!readMessage())
                    return;
                send(reply);
            }
        });
    }
    ~FakeSway()
    {
        hangUp();
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    QString path() const { return QString::fromStdString(m_path); }
    // Waits until the first answers are written (the watch has connected by then).
    void served() { m_served.get_future().wait(); }
    void send(const QByteArray& bytes) const
    {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(m_client, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0)
                return;
            at += n;
        }
    }
    void hangUp()
    {
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
    }

private:
    bool readMessage() const
    {
        char header[14];
        if (::recv(m_client, header, sizeof header, MSG_WAITALL) != sizeof header)
            return false;
        QByteArray payload(qsizetype(qFromLittleEndian<quint32>(header + 6)), '\0');
        if (!payload.isEmpty())
            ::recv(m_client, payload.data(), size_t(payload.size()), MSG_WAITALL);
        return true;
    }

    QTemporaryDir m_dir;
    std::string m_path;
    int m_listener = -1;
    int m_client = -1;
    std::thread m_thread;
    std::promise<void> m_served;
};

TEST(SwayFocusWatchTest, StartsFromTheAnswerAndFollowsOnlyWhatCameAfterIt)
{
    struct Row
    {
        const char* name;
        QByteArray beforeAnswer;
        QByteArray afterAnswer;
        QByteArray later;
        qint64 focused;
    };
    const QByteArray workspace =
        message(workspaceEvent, R"({"change":"focus","current":{"id":30},"old":{"id":4}})");
    const QByteArray closed = message(windowEvent, R"({"change":"close","container":{"id":7}})");
    const QByteArray other = message(windowEvent, R"({"change":"title","container":{"id":9}})");
    const Row rows[] = {
        {"nothing happened", {}, {}, {}, 7},
        {"an event older than the answer", windowFocus(3), {}, {}, 7},
        {"a window focused after it", {}, windowFocus(8), {}, 8},
        {"focused away and back", {}, windowFocus(8), windowFocus(7), 7},
        {"an empty workspace focused", {}, {}, workspace, 30},
        {"the focused window closed", {}, {}, closed, -1},
        {"another window's title changed", {}, {}, other, 7},
        // One event in two writes: the first half alone changes nothing.
        {"an event split in two", {}, windowFocus(12).left(20), windowFocus(12).mid(20), 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeSway sway(row.beforeAnswer, row.afterAnswer);
        const std::unique_ptr<SwayFocusWatch> watch = SwayFocusWatch::connect(sway.path());
        ASSERT_TRUE(watch);
        sway.served();
        if (!row.later.isEmpty()) {
            EXPECT_TRUE(watch->focused().has_value());
            sway.send(row.later);
        }
        // Read at once, without the event loop: what sway wrote is there to be read.
        EXPECT_EQ(watch->focused(), std::optional<qint64>(row.focused));
    }
}

TEST(SwayFocusWatchTest, ALostConnectionKnowsNoFocus)
{
    FakeSway sway({}, {});
    const std::unique_ptr<SwayFocusWatch> watch = SwayFocusWatch::connect(sway.path());
    ASSERT_TRUE(watch);
    sway.served();
    EXPECT_EQ(watch->focused(), std::optional<qint64>(7));
    sway.hangUp();
    EXPECT_EQ(watch->focused(), std::nullopt);
    EXPECT_EQ(watch->focused(), std::nullopt);
}

TEST(SwayFocusWatchTest, AnAnswerIsTheFocusAsSwayHadItWhenItReadTheQuestion)
{
    // Events before an answer are older than it; a question nobody answers, or a lost
    // connection, answers that nothing is known.
    FakeSway sway({}, {}, {windowFocus(8) + seats(8), windowFocus(9) + seats(3)});
    const std::unique_ptr<SwayFocusWatch> watch = SwayFocusWatch::connect(sway.path());
    ASSERT_TRUE(watch);
    sway.served();
    std::vector<std::optional<qint64>> answers;
    const auto ask = [&] {
        const std::size_t before = answers.size();
        watch->ask([&](std::optional<qint64> focus) { answers.push_back(focus); });
        return pumpUntil([&] { return answers.size() > before; }, 3000);
    };
    ASSERT_TRUE(ask());
    ASSERT_TRUE(ask());
    ASSERT_TRUE(ask()) << "a question left unanswered is answered after a second";
    EXPECT_EQ(answers, (std::vector<std::optional<qint64>>{8, 3, std::nullopt}));
    EXPECT_EQ(watch->focused(), std::nullopt) << "nothing more is trusted";
}

TEST(SwayFocusWatchTest, AQuestionOpenWhenTheConnectionGoesIsAnswered)
{
    FakeSway sway({}, {}, {QByteArray()});
    const std::unique_ptr<SwayFocusWatch> watch = SwayFocusWatch::connect(sway.path());
    ASSERT_TRUE(watch);
    sway.served();
    std::optional<std::optional<qint64>> answer;
    watch->ask([&](std::optional<qint64> focus) { answer = focus; });
    pumpFor(50);
    EXPECT_FALSE(answer.has_value());
    sway.hangUp();
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }, 3000));
    EXPECT_EQ(*answer, std::nullopt);
}

TEST(SwayFocusWatchTest, NoSwayNoWatch)
{
    QTemporaryDir dir;
    EXPECT_EQ(SwayFocusWatch::connect(dir.filePath(QStringLiteral("absent.sock"))), nullptr);
}

} // namespace
