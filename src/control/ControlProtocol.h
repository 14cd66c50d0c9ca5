// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "library/Snippet.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The requests a command sends to the running Keyloom and the replies it gets, over the
// single-instance local socket: one compact JSON object per line each way, one request per
// connection. Every message names the protocol version; a peer answers a version it does not
// speak with an error instead of guessing.
//
//   request  {"version":1,"command":"type","position":2}
//            {"version":1,"command":"paste","title":"Address","interim":true}
//            {"version":1,"command":"import","snippets":[{"title":…,"text":…,"id":…},…]}
//   reply    {"version":1,"status":"finished"}
//            {"version":1,"status":"usage","message":"no snippet at position 9 (there are 4)"}
//            {"version":1,"status":"ok","snippets":[{"id":…,"title":…,"text":…},…]}
//
// Interim replies: a delivery that asked for them with "interim":true may get lines of status
// "waiting" before its one final reply, each saying in "message" why the delivery waits. A
// request without the field never gets one, so a client that reads only one line (every client
// before interim replies) reads its final reply as before. A server from before them refuses the
// field as unknown, answering that before it runs anything; the client then sends the request
// again without it (ControlClient does).
namespace ControlProtocol {

inline constexpr int version = 1;
// A request holds at most an imported list; anything longer is refused unread.
inline constexpr qsizetype maxRequestBytes = 16 * 1024 * 1024;
// A reply holds at most the whole snippet list.
inline constexpr qsizetype maxReplyBytes = 256 * 1024 * 1024;
// The socket's file name in the user's private runtime folder.
inline constexpr const char* socketName = "keyloom.socket";

QString socketPath(const QString& runtimeFolder);
// The socket of the instance named `name` ("keyloom" for the user's own): <name>.socket.
QString socketPath(const QString& runtimeFolder, const QString& name);

struct Request
{
    enum class Command {
        type,     // deliver by typing
        paste,    // deliver by pasting
        deliver,  // deliver in the configured mode
        pick,     // open (or close) the picker
        stop,     // stop the current delivery
        list,     // the snippets with ids, titles and texts
        import,   // append snippets
        settings, // open the settings window
        snippets, // open the "Snippets" window (a plain second launch)
        quit,
    };

    Command command = Command::list;
    // For the three delivering commands: exactly one of a 1-based position or an exact title.
    std::optional<int> position;
    std::optional<QString> title;
    // For import: the entries as the file holds them, checked by the receiver.
    QJsonArray snippets;
    // Any command: the caller's language (a tag such as "de-DE" or "ru_RU"), so that the reply's
    // message comes in it. Absent: the app's own language.
    std::optional<QString> language;
    // For the delivering commands: the caller reads interim replies (status waiting).
    bool interim = false;

    bool isDelivery() const
    {
        return command == Command::type || command == Command::paste || command == Command::deliver;
    }
    friend bool operator==(const Request&, const Request&) = default;
};

struct Reply
{
    enum class Status {
        ok,       // done (commands that do not deliver)
        finished, // the delivery ran to its end
        stopped,  // the delivery was stopped, or replaced by another one
        failed,   // the delivery could not be made
        usage,    // the request names no snippet, or the imported list is refused
        error,    // the request could not be understood
        waiting,  // interim: the delivery waits (the message says why); the final reply follows
    };

    Status status = Status::ok;
    QString message;
    // For list.
    std::optional<QList<Snippet>> snippets;

    friend bool operator==(const Reply&, const Reply&) = default;
};

// Exit status of the command that got `status`: 0 done or finished, 1 stopped, 2 bad usage,
// 3 failed; an error is a failure for a delivery and a plain failure (1) otherwise.
int exitCode(Reply::Status status, bool delivery);

QString commandName(Request::Command command);
std::optional<Request::Command> commandNamed(const QString& name);

// `text` for a message about it, cut short when long (a request may be 16 MB, and a reply never
// carries it back whole); quoted() puts it in double quotes.
QString excerpt(const QString& text);
QString quoted(const QString& text);

// One line each, ending in '\n'.
QByteArray encode(const Request& request);
QByteArray encode(const Reply& reply);

// The line encode(reply) gives, in pieces, so that a long snippet list is never held whole as
// JSON: each piece is made from the reply's own copy of the list when it is asked for. The copy
// is implicitly shared, so the writer may run on another thread while the list it was made from
// changes. One thread at a time.
class ReplyWriter
{
public:
    explicit ReplyWriter(Reply reply);

    // The next piece, of about `bytes` (a last character may take a few more); empty once the
    // whole line has been given.
    QByteArray next(qsizetype bytes);
    bool atEnd() const { return m_part == Part::done; }

private:
    enum class Part { head, snippetHead, text, textEnd, title, snippetEnd, tail, done };

    Reply m_reply;
    Part m_part = Part::head;
    qsizetype m_snippet = 0; // the snippet being written
    qsizetype m_offset = 0;  // in the string being written
};

// The request a client sends to a server that refused it only for its interim field (a server
// from before interim replies): the same request without the field; nullopt for any other
// reply, after which the request is not to be sent again.
std::optional<Request> withoutInterim(const Request& request, const Reply& refusal);

// A line without its '\n'. On failure, the reason in words (for an error reply).
std::variant<Request, QString> parseRequest(const QByteArray& line);
std::variant<Reply, QString> parseReply(const QByteArray& line);

} // namespace ControlProtocol
