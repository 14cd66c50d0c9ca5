// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "CommandLine.h"

#include "ControlClient.h"
#include "SnippetTransfer.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ControlProtocol::Reply;
using ControlProtocol::Request;
using Command = Request::Command;
using Status = Reply::Status;

namespace {

constexpr int usageStatus = 2;
constexpr int failureStatus = 1;
// The socket leads to another user's program.
constexpr int impostorStatus = 3;

const char* const commandsHelp = R"(
Commands:
  (none)             Start Keyloom, or show "Snippets" in the running one.
  type N             Type snippet N (1 is the first) into the focused window.
  paste N            Paste snippet N into the focused window.
  deliver N          Deliver snippet N by typing or pasting, as set in Settings.
                     Instead of N, --title TEXT picks the first snippet with that exact title.
                     These return when the delivery has ended.
  pick               Open the picker (or close it when it is open).
  stop               Stop the current delivery.
  list [--json]      The snippets: positions and titles, or a JSON array of id, title, text.
  import FILE        Append the snippets of FILE, a JSON array of {"title", "text"} objects
                     ("id" optional). A file with any invalid entry is refused whole.
  export [FILE]      Write the snippets as such an array to FILE (readable only by you), or
                     to standard output.
  settings           Open the settings window.
  quit               Quit Keyloom.

type, paste, deliver and pick start Keyloom when it is not running; list and export read the
preferences file then. Other commands need Keyloom to be running.

Exit status: 0 done; 1 the delivery was stopped or replaced, or Keyloom is not running;
2 bad usage (unknown position or title, invalid import file, or an import the library has no
room for); 3 the delivery failed, or the socket belongs to another user's program (nothing is
sent to it).
)";

class Run
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    explicit Run(const CommandLine::Environment& environment) : m_env(environment) {}

    int operator()(const QStringList& arguments);

private:
    int usage(const QString& message)
    {
        say(message + QLatin1Char('\n') + tr("Try 'keyloom --help'."));
        return usageStatus;
    }
    void say(const QString& message) { m_env.err("keyloom: " + message.toUtf8() + '\n'); }
    // Why a delivery waits, as the running app tells it (once for each reason).
    ControlClient::Interim interim()
    {
        return [this](const Reply& reply) {
            if (!reply.message.isEmpty())
                say(reply.message);
        };
    }

    std::optional<Request> parse(const QStringList& arguments, int& status);
    int exchange(const Request& request);
    int startAndSend(const Request& request);
    int answered(const Request& request, const Reply& reply);
    int finished(const Request& request, const ControlClient::Exchange& exchange);
    int offline(const Request& request);
    int show(const QList<Snippet>& snippets);

    const CommandLine::Environment& m_env;
    bool m_json = false;
    bool m_export = false;
    QString m_exportFile;
    qsizetype m_importCount = 0;
};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes `bytes` to `path` as a new file that only the user can read (snippets may be
// passwords), also when one existed before: a fresh file beside it, renamed into place, so no
// one else's file or link is ever written through. A symbolic link at `path` is refused.
// Why it failed, or empty.
QString writePrivately(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat st
    {};
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("it is a symbolic link; give the path of the file itself");
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("it is not a regular file");
    }
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(
            folder + QStringLiteral("/.keyloom-export-%1")
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd < 0 && errno != EEXIST)
            return systemError();
    }
    if (fd < 0)
        return systemError();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    // rename() replaces whatever is at the path now, a link planted meanwhile included; it
    // never writes through it.
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        return QString::fromLocal8Bit(std::strerror(ok ? renameError : error));
    }
    return {};
}

std::optional<int> positionFrom(const QString& text)
{
    bool ok = false;
    const int position = text.toInt(&ok);
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    }
    if (!ok || position < 1)
        return std::nullopt;
    return position;
}

int Run::operator()(const QStringList& arguments)
{
    int status = 0;
    const std::optional<Request> request = parse(arguments, status);
    if (!request)
        return status;
    return exchange(*request);
}

std::optional<Request> Run::parse(const QStringList& arguments, int& status)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Type or paste text snippets into any window."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption title(QStringLiteral("title"),
                                   QStringLiteral("With type, paste, deliver: the snippet with "
                                                  "this exact title."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("With list: print JSON."));
    parser.addOptions({help, version, title, json});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("See Commands."),
                                 QStringLiteral("[command]"));
    parser.addPositionalArgument(QStringLiteral("argument"),
                                 QStringLiteral("N or FILE, as the command takes."),
                                 QStringLiteral("[N | FILE]"));

    if (!parser.parse(arguments)) {
        status = usage(parser.errorText());
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")),
                     QStringLiteral("Usage: keyloom"));
        m_env.out(text.toUtf8() + commandsHelp);
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        m_env.out("keyloom " + QCoreApplication::applicationVersion().toUtf8() + '\n');
        return std::nullopt;
    }

    QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        status = usage(tr("no command given"));
        return std::nullopt;
    }
    const QString verb = words.takeFirst();
    Request request;
    if (!m_env.language.isEmpty())
        request.language = m_env.language;
    const std::optional<Command> command = ControlProtocol::commandNamed(verb);
    m_export = verb == QLatin1String("export");
    if (m_export) {
        request.command = Command::list;
    } else if (!command || *command == Command::snippets) {
        status = usage(tr("unknown command \"%1\"").arg(verb));
        return std::nullopt;
    } else {
        request.command = *command;
    }

    auto refuse = [&](const QString& message) {
        status = usage(message);
        return std::nullopt;
    };
    if (parser.isSet(title) && !request.isDelivery())
        return refuse(tr("--title goes with type, paste and deliver"));
    m_json = parser.isSet(json);
    if (m_json && (request.command != Command::list || m_export))
        return refuse(tr("--json goes with list"));

    if (request.isDelivery()) {
        // A delivery may wait for the keyboard; the app then says why, and so does this command.
        request.interim = true;
        if (parser.isSet(title)) {
            if (!words.isEmpty())
                return refuse(tr("give either N or --title, not both"));
            request.title = parser.value(title);
        } else if (words.size() != 1) {
            return refuse(tr("%1 needs the snippet's position N (1 is the first)").arg(verb));
        } else if (!(request.position = positionFrom(words.first()))) {
            return refuse(tr("\"%1\" is not a position (1 is the first)").arg(words.first()));
        }
    } else if (request.command == Command::import) {
        if (words.size() != 1)
            return refuse(tr("import needs one FILE"));
        QFile file(words.first());
        if (!file.open(QIODevice::ReadOnly)) {
            say(tr("cannot read %1: %2").arg(words.first(), file.errorString()));
            status = usageStatus;
            return std::nullopt;
        }
        // The whole list goes to Keyloom in one request, so it must fit in one.
        const QByteArray bytes = file.read(ControlProtocol::maxRequestBytes / 2 + 1);
        if (bytes.size() > ControlProtocol::maxRequestBytes / 2) {
            say(tr("%1 is too large to import (more than %2 bytes)")
                    .arg(words.first())
                    .arg(ControlProtocol::maxRequestBytes / 2));
            status = usageStatus;
            return std::nullopt;
        }
        const auto entries = SnippetTransfer::readFile(bytes);
        if (const auto* reason = std::get_if<QString>(&entries)) {
            say(tr("%1 refused, nothing imported: %2").arg(words.first(), *reason));
            status = usageStatus;
            return std::nullopt;
        }
        request.snippets = QJsonDocument::fromJson(bytes).array();
        m_importCount = std::get<QList<SnippetTransfer::Entry>>(entries).size();
    } else if (m_export) {
        if (words.size() > 1)
            return refuse(tr("export takes at most one FILE"));
        m_exportFile = words.value(0);
    } else if (!words.isEmpty()) {
        return refuse(tr("%1 takes no argument").arg(verb));
    }
    return request;
}

int Run::exchange(const Request& request)
{
    if (!m_env.socketPath.isEmpty()) {
        const ControlClient::Exchange exchange =
            ControlClient::send(m_env.socketPath, request, 1000, -1, interim());
        if (exchange.impostor || exchange.reached)
            return finished(request, exchange);
    }
    switch (request.command) {
    case Command::type:
    case Command::paste:
    case Command::deliver:
    case Command::pick:
        return startAndSend(request);
    case Command::list:
        return offline(request);
    default:
        say(tr("Keyloom is not running"));
        return failureStatus;
    }
}

int Run::startAndSend(const Request& request)
{
    if (m_env.socketPath.isEmpty()) {
        say(tr("no private runtime folder to reach Keyloom through"));
        return failureStatus;
    }
    const std::optional<qint64> pid = m_env.startInstance();
    if (!pid)
        return failureStatus;
    // Wait until it listens; if it went away (it may have lost the race to another one just
    // started), give that other one a little longer.
    const QDeadlineTimer deadline(m_env.startTimeoutMs);
    std::optional<QDeadlineTimer> graceAfterExit;
    while (!deadline.hasExpired() && !(graceAfterExit && graceAfterExit->hasExpired())) {
        const ControlClient::Exchange exchange =
            ControlClient::send(m_env.socketPath, request, 250, -1, interim());
        if (exchange.impostor || exchange.reached)
            return finished(request, exchange);
        if (!graceAfterExit && ::kill(pid_t(*pid), 0) != 0)
            graceAfterExit = QDeadlineTimer(2000);
        QThread::msleep(50);
    }
    say(tr("Keyloom did not start"));
    return failureStatus;
}

// The exit status of an exchange that reached a server (Keyloom, or one that is not).
int Run::finished(const Request& request, const ControlClient::Exchange& exchange)
{
    if (exchange.impostor) {
        say(exchange.error);
        return impostorStatus;
    }
    if (!exchange.reply) {
        say(exchange.error);
        return ControlProtocol::exitCode(Status::error, request.isDelivery());
    }
    return answered(request, *exchange.reply);
}

int Run::answered(const Request& request, const Reply& reply)
{
    if (reply.status == Status::ok && reply.snippets)
        return show(*reply.snippets);
    if (reply.status == Status::ok && request.command == Command::import) {
        // The file was checked before it was sent: every entry in it is now a snippet.
        const int count = int(m_importCount);
        m_env.out((count == 1 ? QCoreApplication::translate("CommandLine", "Imported 1 snippet.")
                              : QCoreApplication::translate("CommandLine", "Imported %n snippets.",
                                                            nullptr, count))
                      .toUtf8() +
                  '\n');
    }
    if (!reply.message.isEmpty() && reply.status != Status::ok && reply.status != Status::finished)
        say(reply.message);
    return ControlProtocol::exitCode(reply.status, request.isDelivery());
}

int Run::offline(const Request& request)
{
    Q_UNUSED(request);
    // Read-only: the running app owns the file, and none runs now to be told of a change.
    Preferences preferences(m_env.preferencesPath);
    const SnippetStore store(preferences);
    return show(store.snippets());
}

int Run::show(const QList<Snippet>& snippets)
{
    if (m_export) {
        const QByteArray text = SnippetTransfer::exportFile(snippets);
        if (m_exportFile.isEmpty()) {
            m_env.out(text);
            return 0;
        }
        if (const QString why = writePrivately(m_exportFile, text); !why.isEmpty()) {
            say(tr("cannot write %1: %2").arg(m_exportFile, why));
            return failureStatus;
        }
        return 0;
    }
    if (m_json) {
        m_env.out(QJsonDocument(SnippetTransfer::toJson(snippets)).toJson(QJsonDocument::Compact) +
                  '\n');
        return 0;
    }
    QByteArray text;
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        QString title = snippets.at(i).title;
        // One line per snippet, whatever the title holds.
        for (QChar& c : title) {
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
        text += QByteArray::number(i + 1) + '\t' + title.toUtf8() + '\n';
    }
    m_env.out(text);
    return 0;
}

} // namespace

bool CommandLine::isCommand(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return false;
    const QString& first = arguments.at(1);
    if (!first.startsWith(QLatin1Char('-')))
        return true; // a verb, or a word that is not one (refused as such)
    static const QStringList own{QStringLiteral("-h"),      QStringLiteral("--help"),
                                 QStringLiteral("-v"),      QStringLiteral("--version"),
                                 QStringLiteral("--title"), QStringLiteral("--json")};
    return own.contains(first) || first.startsWith(QLatin1String("--title="));
}

int CommandLine::run(const QStringList& arguments, const Environment& environment)
{
    return Run(environment)(arguments);
}
