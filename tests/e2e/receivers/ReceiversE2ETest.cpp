// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Typing into the receivers most snippets go to: Chromium and Firefox ESR (a local page whose
// textarea reports its value to a listener of ours on 127.0.0.1) and a Java Swing text area.
// Each receiver gets the mixed-scripts text typed at 120 characters a second and pasted, while
// every core is busy. A receiver not installed is skipped. For figures and diagnosis:
// KEYLOOM_RECEIVER_RUNS repeats each run, KEYLOOM_RECEIVERS=chromium,swing picks receivers,
// KEYLOOM_RECEIVER_PASTE=0 leaves out the paste runs, =1 adds those left out by default, =only
// runs them alone; KEYLOOM_RECEIVER_TIMES=1 prints when the clipboard is taken, fetched and put
// back, and KEYLOOM_RECEIVER_FETCH_QUIET=ms with it lets a fetch count only once fetches paused;
// KEYLOOM_RECEIVER_NO_SPARE=1 binds every free keycode first, so typing pastes what is off the
// layout.
#include "FormClient.h"
#include "X11Session.h"
#include "support/EventLoopWait.h"
#include "typing/TypingController.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {
// Every script the mixed-scripts corpus has, characters above U+FFFF included. No tabs: in a
// browser Tab leaves the textarea.
const QString mixedText =
    QString::fromUtf8("Plain ASCII: {x} [y] ~@#$%^&*_+|<>?\n"
                      "Latin-1: café naïve Ñandú ÆØÅ ß ÿ ¿¡ «»\n"
                      "Other Latin: Łódź Œuvre ĞİŞ ő ű Ž Ș\n"
                      "Cyrillic: Съешь же ещё этих булок. Greek: Ωμέγα ΣΊΣΥΦΟΣ\n"
                      "CJK: 漢字かなカナ한국어\n"
                      "Emoji: 🚀 👨‍👩‍👧‍👦 🇩🇪 👍🏽 ❤️\n"
                      "Combining: e\u0301 a\u0308\u0301 n\u0303 end");

const QString previousClipboard = QStringLiteral("the user's own clipboard");

QString xdotoolOutput(const QStringList& arguments, int timeoutMs)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    pumpUntil([&] { return xdotool.state() == QProcess::NotRunning; }, timeoutMs);
    if (xdotool.state() != QProcess::NotRunning) {
        xdotool.kill();
        xdotool.waitForFinished(1000);
    }
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

// Serves the page and keeps the last value the page reported.
class PageListener
{
public:
    bool start()
    {
        QFile page(QStringLiteral(KEYLOOM_RECEIVERS_DIR "/page.html"));
        if (!page.open(QIODevice::ReadOnly))
            return false;
        m_page = page.readAll();
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    handle(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    // Each page load reports with its own session number: a page from an earlier receiver that
    // still reports is not heard.
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/?%2").arg(m_server.serverPort()).arg(m_session);
    }
    bool ready() const { return m_ready; }
    const QString& value() const { return m_value; }
    void reset()
    {
        m_ready = false;
        m_value.clear();
        m_serial = 0;
        ++m_session;
    }

private:
    void handle(QTcpSocket* socket, const QByteArray& request)
    {
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = request.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (request.size() < end + 4 + length)
            return;
        const QByteArray body = request.mid(end + 4, length);
        QByteArray reply = "ok";
        QByteArray type = "text/plain";
        if (head.startsWith("POST /value")) {
            // "session serial\nvalue": a report overtaken by a newer one is dropped.
            const qsizetype newline = body.indexOf('\n');
            const QList<QByteArray> numbers = body.left(newline).split(' ');
            const qint64 serial = numbers.value(1).toLongLong();
            if (newline > 0 && numbers.value(0).toInt() == m_session && serial > m_serial) {
                m_serial = serial;
                m_value = QString::fromUtf8(body.mid(newline + 1));
            }
        } else if (head.startsWith("POST /ready"))
            m_ready = true;
        else if (head.startsWith("GET / ") || head.startsWith("GET /?")) {
            reply = m_page;
            type = "text/html; charset=utf-8";
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_page;
    bool m_ready = false;
    QString m_value;
    qint64 m_serial = 0;
    int m_session = 0;
};

// One receiver program: started fresh, its window activated, its text read back.
class Receiver
{
public:
    virtual ~Receiver()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }
    virtual bool start() = 0;
    virtual bool clear() = 0;
    virtual std::optional<QString> text() = 0;

    // Activates the window by title (Java's focus breaks with a bare input focus change).
    bool activate(const QString& title)
    {
        if (m_window.isEmpty()) {
            const QString found =
                xdotoolOutput({"search", "--sync", "--onlyvisible", "--name", title}, 30000);
            m_window = found.split(QLatin1Char('\n')).value(0);
        }
        if (m_window.isEmpty())
            return false;
        runXdotool({"windowactivate", "--sync", m_window});
        pumpFor(500);
        const QString active = xdotoolOutput({"getactivewindow"}, 5000);
        return active == m_window;
    }

protected:
    QProcess m_process;
    QString m_window;
};

class BrowserReceiver : public Receiver
{
public:
    BrowserReceiver(QString program, PageListener& listener)
        : m_program(std::move(program)), m_listener(listener)
    {}

    bool start() override
    {
        m_listener.reset();
        QStringList arguments;
        if (m_program == QLatin1String("chromium")) {
            arguments = {"--no-sandbox",           "--user-data-dir=" + m_profile.path(),
                         "--no-first-run",         "--no-default-browser-check",
                         "--disable-gpu",          "--disable-extensions",
                         "--password-store=basic", "--app=" + m_listener.url()};
        } else {
            QFile prefs(m_profile.filePath(QStringLiteral("user.js")));
            prefs.open(QIODevice::WriteOnly);
            prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n");
            prefs.close();
            arguments = {"--no-remote", "--new-instance", "--profile", m_profile.path(),
                         m_listener.url()};
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(m_program, arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        return pumpUntil([this] { return m_listener.ready(); }, 60000) &&
               activate(QStringLiteral("keyloom receiver"));
    }

    bool clear() override
    {
        // The page starts empty; a fresh page load clears it.
        runXdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        return pumpUntil([this] { return m_listener.value().isEmpty(); }, 10000);
    }

    std::optional<QString> text() override
    {
        // The page reports within a quarter second of its last change; a busy browser is seconds
        // behind.
        QString last;
        QDeadlineTimer quiet(6000);
        QDeadlineTimer limit(30000);
        while (!limit.hasExpired()) {
            pumpFor(50);
            if (m_listener.value() != last) {
                last = m_listener.value();
                quiet.setRemainingTime(6000);
            } else if (quiet.hasExpired()) {
                break;
            }
        }
        return last;
    }

private:
    QString m_program;
    PageListener& m_listener;
    QTemporaryDir m_profile;
};

class SwingReceiver : public Receiver
{
public:
    bool start() override
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("java"),
                        {QStringLiteral(KEYLOOM_RECEIVERS_DIR "/SwingReceiver.java")});
        if (!m_process.waitForStarted(10000) || !readLine(60000).startsWith("ready"))
            return false;
        return activate(QStringLiteral("swing receiver"));
    }

    bool clear() override
    {
        m_process.write("clear\n");
        return readLine(10000).startsWith("cleared");
    }

    std::optional<QString> text() override
    {
        // Quiet for a moment first: a busy receiver is behind.
        QString last;
        for (int same = 0; same < 3;) {
            pumpFor(500);
            m_process.write("dump\n");
            const QByteArray line = readLine(10000);
            if (!line.startsWith("text "))
                return std::nullopt;
            const QString now = QString::fromUtf8(QByteArray::fromHex(line.mid(5).trimmed()));
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }

private:
    QByteArray readLine(int timeoutMs)
    {
        pumpUntil([this] { return m_process.canReadLine(); }, timeoutMs);
        return m_process.readLine();
    }
};

// Prints when the clipboard is taken, fetched and put back, and when keys go out, relative to
// the delivery's start, so a wrong paste shows which came first.
class TimedPasteboard : public TextPasteboard
{
public:
    explicit TimedPasteboard(std::shared_ptr<TextPasteboard> inner) : m_inner(std::move(inner)) {}
    void save(std::function<void(SavedClipboard)> done) override
    {
        m_clock.start();
        m_inner->save(std::move(done));
    }
    PostFailure put(const QString& text, std::function<void()> fetched, bool alsoPrimary) override
    {
        note("put");
        // KEYLOOM_RECEIVER_FETCH_QUIET=ms: a fetch counts only once no other followed for so long.
        const int quiet = qEnvironmentVariableIntValue("KEYLOOM_RECEIVER_FETCH_QUIET");
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [fetched] { fetched(); });
        return m_inner->put(
            text,
            [this, fetched, quiet, timer] {
                note("fetched");
                if (quiet > 0)
                    timer->start(quiet);
                else
                    fetched();
            },
            alsoPrimary);
    }
    bool restore(const ClipboardContents& saved) override
    {
        note("restore");
        return m_inner->restore(saved);
    }
    void note(const char* what)
    {
        std::printf("  paste: %s at %lld ms\n", what, m_clock.elapsed());
    }

private:
    std::shared_ptr<TextPasteboard> m_inner;
    QElapsedTimer m_clock;
};

class TimedPoster : public KeystrokePosting
{
public:
    TimedPoster(std::shared_ptr<KeystrokePosting> inner, std::shared_ptr<TimedPasteboard> timing)
        : m_inner(std::move(inner)), m_timing(std::move(timing))
    {}
    PostFailure post(const Keystroke& keystroke) override
    {
        if (keystroke.kind == Keystroke::Kind::key)
            m_timing->note("chord");
        return m_inner->post(keystroke);
    }
    PostFailure beginTyping(const QString& text) override { return m_inner->beginTyping(text); }
    void endTyping() override { m_inner->endTyping(); }
    bool canType(const QString& character) override { return m_inner->canType(character); }

private:
    std::shared_ptr<KeystrokePosting> m_inner;
    std::shared_ptr<TimedPasteboard> m_timing;
};

TypingEnvironment environmentWith(const TypingEnvironment& live, TypingMode mode)
{
    TypingEnvironment environment = live;
    if (qEnvironmentVariableIntValue("KEYLOOM_RECEIVER_TIMES")) {
        auto timing = std::make_shared<TimedPasteboard>(live.pasteboard);
        environment.pasteboard = timing;
        environment.poster = std::make_shared<TimedPoster>(live.poster, timing);
    }
    environment.settings = [mode] {
        TypingSettings settings;
        settings.mode = mode;
        settings.charactersPerSecond = 120;
        settings.humanize = false;
        return settings;
    };
    return environment;
}

bool installed(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// One receiver: how to start it, and whether its paste runs are on by default. Chromium reads
// the clipboard twice for one paste, the second time up to a quarter second after the first
// under load, so its runs show whether the restore waits for the reads to go quiet.
struct ReceiverRow
{
    const char* name;
    const char* program;
    std::function<std::unique_ptr<Receiver>(PageListener&)> make;
    bool pastes;
};

void PrintTo(const ReceiverRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReceiversE2ETest : public ::testing::TestWithParam<ReceiverRow>
{};

TEST_P(ReceiversE2ETest, MixedScriptsArriveExactlyUnderLoad)
{
    const ReceiverRow& row = GetParam();
    const QString only = qEnvironmentVariable("KEYLOOM_RECEIVERS");
    if (!only.isEmpty() && !only.split(',').contains(QLatin1String(row.name)))
        GTEST_SKIP() << "not among KEYLOOM_RECEIVERS";
    if (!installed(QString::fromLatin1(row.program)))
        GTEST_SKIP() << row.program << " is not installed (tools/deps.sh --test installs it)";

    PageListener listener;
    ASSERT_TRUE(listener.start());
    const int runs = std::max(1, qEnvironmentVariableIntValue("KEYLOOM_RECEIVER_RUNS"));
    const TypingEnvironment live = makeX11TypingEnvironment(std::make_shared<X11Connection>(), {});
    const QString paste = qEnvironmentVariable("KEYLOOM_RECEIVER_PASTE");
    if (qEnvironmentVariableIntValue("KEYLOOM_RECEIVER_NO_SPARE")) {
        ASSERT_EQ(X11Session::bindEveryFreeKeycode(), 0) << "a keycode is still free";
    }
    std::vector<TypingMode> modes{TypingMode::type};
    if (paste == QLatin1String("only"))
        modes = {TypingMode::paste};
    else if (paste == QLatin1String("1") || (row.pastes && paste != QLatin1String("0")))
        modes.push_back(TypingMode::paste);
    const std::unique_ptr<Receiver> receiver = row.make(listener);
    ASSERT_TRUE(receiver->start()) << "the receiver did not start or take focus";

    // One busy loop per core while typing.
    std::vector<std::unique_ptr<QProcess>> busy;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
        ASSERT_TRUE(busy.back()->waitForStarted()) << "no load";
    }
    // What the user had on the clipboard: a paste that shows it was restored too early.
    if (std::find(modes.begin(), modes.end(), TypingMode::paste) != modes.end()) {
        ASSERT_FALSE(live.pasteboard->put(previousClipboard, nullptr, false));
    }
    for (TypingMode mode : modes) {
        const char* modeName = mode == TypingMode::paste ? "pasted" : "typed";
        const TypingEnvironment environment = environmentWith(live, mode);
        int wrongRuns = 0;
        for (int run = 0; run < runs; ++run) {
            ASSERT_TRUE(receiver->clear());
            TypingController controller(environment);
            controller.deliver(Snippet{QUuid::createUuid(), QStringLiteral("test"), mixedText});
            pumpUntil([&] { return !controller.isTyping(); }, 120000);
            ASSERT_FALSE(controller.isTyping()) << "delivery did not finish in time";
            const auto arrived = receiver->text();
            ASSERT_TRUE(arrived);
            EXPECT_EQ(*arrived, mixedText) << modeName << " run " << run;
            wrongRuns += *arrived != mixedText;
        }
        std::printf("receiver %s %s: %d of %d runs wrong\n", row.name, modeName, wrongRuns, runs);
        std::fflush(stdout);
    }
    for (auto& process : busy) {
        process->kill();
        process->waitForFinished(2000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, ReceiversE2ETest,
    ::testing::Values(ReceiverRow{"chromium", "chromium",
                                  [](PageListener& listener) {
                                      return std::make_unique<BrowserReceiver>(
                                          QStringLiteral("chromium"), listener);
                                  },
                                  true},
                      ReceiverRow{"firefox-esr", "firefox-esr",
                                  [](PageListener& listener) {
                                      return std::make_unique<BrowserReceiver>(
                                          QStringLiteral("firefox-esr"), listener);
                                  },
                                  true},
                      ReceiverRow{"swing", "java",
                                  [](PageListener&) { return std::make_unique<SwingReceiver>(); },
                                  true}),
    [](const ::testing::TestParamInfo<ReceiverRow>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });
} // namespace
