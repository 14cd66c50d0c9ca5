// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "PortalClipboard.h"

#include "PortalRemoteDesktop.h"
#include "PortalTypingEnvironment.h"
#include "typing/TypingLog.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString clipboardInterface = QStringLiteral("org.freedesktop.portal.Clipboard");
const QString secretHint = QStringLiteral("x-kde-passwordManagerHint");

QDBusMessage clipboardCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, clipboardInterface, method);
    call.setArguments(arguments);
    return call;
}

// The formats of SelectionOwnerChanged's mime_types: a list, or (GNOME 48 passes on what mutter
// sends) a list inside a structure.
QStringList mimeTypesOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value.toStringList();
    const QDBusArgument argument = value.value<QDBusArgument>();
    QStringList types;
    if (argument.currentType() != QDBusArgument::StructureType)
        return types;
    argument.beginStructure();
    if (argument.currentSignature() == QLatin1String("as"))
        argument >> types;
    argument.endStructure();
    return types;
}

// mutter refuses a read while its last read's pipe is open ("Tried to read in parallel"); the
// portal passes the refusal on, by name or only by its text.
bool readsOneAtATime(const QDBusError& error)
{
    return error.type() == QDBusError::LimitsExceeded ||
           error.message().contains(QLatin1String("read in parallel"));
}
constexpr int retryReadMs = 50;

// The descriptor of a reply, ours to close; -1 when there is none.
int takeDescriptor(const QDBusUnixFileDescriptor& descriptor)
{
    if (!descriptor.isValid())
        return -1;
    const int fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Writes `bytes` to `fd` from the event loop, closes it and calls `done` with the outcome.
void writeAll(int fd, QByteArray bytes, std::function<void(bool)> done)
{
    struct Write
    {
        int fd;
        QByteArray bytes;
        qsizetype at = 0;
        std::function<void(bool)> done;
        QSocketNotifier* notifier = nullptr;
    };
    auto write = std::make_shared<Write>(Write{fd, std::move(bytes), 0, std::move(done)});
    auto finish = [write](bool ok) {
        if (write->notifier) {
            write->notifier->setEnabled(false);
            write->notifier->deleteLater();
            write->notifier = nullptr;
        }
        ::close(write->fd);
        write->done(ok);
    };
    auto step = [write, finish] {
        while (write->at < write->bytes.size()) {
            const ssize_t n = ::write(write->fd, write->bytes.constData() + write->at,
                                      std::size_t(write->bytes.size() - write->at));
            if (n > 0) {
                write->at += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return; // the notifier calls again
            finish(false);
            return;
        }
        finish(true);
    };
    write->notifier = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(write->notifier, &QSocketNotifier::activated, write->notifier, step);
}
} // namespace

// One save: the owner's formats read one after another (mutter reads one at a time).
struct PortalClipboard::Read
{
    QStringList types;
    qsizetype next = 0;
    Formats formats;
    qsizetype total = 0;
    std::function<void(SavedClipboard)> done;
    QTimer* timeout = nullptr;
    QSocketNotifier* notifier = nullptr;
    int fd = -1;
    QByteArray bytes;
    bool finished = false;
};

PortalClipboard::PortalClipboard(std::shared_ptr<PortalRemoteDesktop> session, QObject* parent)
    : QObject(parent), m_session(std::move(session)), m_bus(m_session->bus())
{
    // Subscribed before any session starts: the portal tells the owner once, as it starts.
    m_bus.connect(service, objectPath, clipboardInterface, QStringLiteral("SelectionOwnerChanged"),
                  this, SLOT(onOwnerChanged(QDBusMessage)));
    m_bus.connect(service, objectPath, clipboardInterface, QStringLiteral("SelectionTransfer"),
                  this, SLOT(onTransfer(QDBusMessage)));
}

PortalClipboard::~PortalClipboard()
{
    m_bus.disconnect(service, objectPath, clipboardInterface,
                     QStringLiteral("SelectionOwnerChanged"), this,
                     SLOT(onOwnerChanged(QDBusMessage)));
    m_bus.disconnect(service, objectPath, clipboardInterface, QStringLiteral("SelectionTransfer"),
                     this, SLOT(onTransfer(QDBusMessage)));
}

bool PortalClipboard::isAvailable() const
{
    return m_session->clipboardEnabled();
}

void PortalClipboard::onOwnerChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    const QString session = qdbus_cast<QDBusObjectPath>(args.value(0)).path();
    const QVariantMap options = qdbus_cast<QVariantMap>(args.value(1));
    const bool ours = options.value(QStringLiteral("session_is_owner")).toBool();
    if (!m_session->sessionHandle().isEmpty() && session != m_session->sessionHandle())
        return;
    m_ownerSession = session;
    m_ownerTypes = mimeTypesOf(options.value(QStringLiteral("mime_types")));
    m_ownerKnown = true;
    if (ours) {
        m_awaitingOwnership = false;
        return;
    }
    // Another program took the clipboard: what we served is no longer asked for. A change the
    // portal told of before our own selection took effect is older news.
    if (m_serving && !m_awaitingOwnership) {
        m_serving = false;
        m_served.clear();
        m_fetched = nullptr;
    }
}

void PortalClipboard::onTransfer(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (qdbus_cast<QDBusObjectPath>(args.value(0)).path() != m_session->sessionHandle())
        return;
    answerTransfer(args.value(1).toString(), args.value(2).toUInt());
}

void PortalClipboard::answerTransfer(const QString& mimeType, uint serial)
{
    const QString session = m_session->sessionHandle();
    const QDBusObjectPath handle(session);
    auto done = [this, handle, serial](bool ok) {
        m_bus.asyncCall(clipboardCall(QStringLiteral("SelectionWriteDone"),
                                      {QVariant::fromValue(handle), serial, ok}));
    };
    const Formats::const_iterator format =
        std::find_if(m_served.cbegin(), m_served.cend(),
                     [&](const auto& entry) { return entry.first == mimeType; });
    if (!m_serving || format == m_served.cend()) {
        done(false);
        return;
    }
    if (m_fetched && mimeType != secretHint)
        m_fetched();
    const QByteArray bytes = format->second;
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(
            clipboardCall(QStringLiteral("SelectionWrite"), {QVariant::fromValue(handle), serial})),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [bytes, done](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                const int fd = reply.isError() ? -1 : takeDescriptor(reply.value());
                if (fd < 0) {
                    qCWarning(lcTyping).noquote()
                        << "SelectionWrite failed:" << reply.error().message();
                    done(false);
                    return;
                }
                writeAll(fd, bytes, done);
            });
}

void PortalClipboard::save(std::function<void(SavedClipboard)> done)
{
    auto later = [this, done](SavedClipboard result) {
        QTimer::singleShot(0, this, [done, result = std::move(result)] { done(result); });
    };
    if (!isAvailable())
        return later({std::nullopt, gnomeClipboardProblem()});
    if (m_serving) { // ours: nothing to ask a receiver for
        ClipboardContents contents;
        for (const auto& [type, bytes] : m_served)
            contents.formats.append({type, bytes});
        return later({std::move(contents), QString()});
    }
    // No owner told since the session started: the clipboard is empty.
    if (!m_ownerKnown || m_ownerSession != m_session->sessionHandle() || m_ownerTypes.isEmpty())
        return later({ClipboardContents{}, QString()});

    auto read = std::make_shared<Read>();
    read->types = m_ownerTypes;
    read->done = std::move(done);
    read->timeout = new QTimer(this);
    read->timeout->setSingleShot(true);
    connect(read->timeout, &QTimer::timeout, this, [this, read] {
        finishRead(read,
                   QCoreApplication::translate(
                       "Keyloom", "The program that owns the clipboard did not answer; nothing was "
                                  "pasted, so the clipboard is left as it is."));
    });
    read->timeout->start(saveTimeoutMs);
    readNext(read);
}

void PortalClipboard::readNext(std::shared_ptr<Read> read)
{
    if (read->finished)
        return;
    if (read->next >= read->types.size()) {
        finishRead(read, QString());
        return;
    }
    const QString type = read->types[read->next++];
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(clipboardCall(
            QStringLiteral("SelectionRead"),
            {QVariant::fromValue(QDBusObjectPath(m_session->sessionHandle())), type})),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, read, type](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (read->finished)
                    return;
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                read->fd = reply.isError() ? -1 : takeDescriptor(reply.value());
                if (reply.isError() && readsOneAtATime(reply.error())) {
                    // mutter serves one read at a time and may not have closed the last one's
                    // pipe yet (a busy machine): the same format again in a moment, within the
                    // read's own time limit, so no format is lost.
                    --read->next;
                    QTimer::singleShot(retryReadMs, this, [this, read] { readNext(read); });
                    return;
                }
                if (read->fd < 0) {
                    // The owner offers it but does not give it: nothing to keep.
                    qCInfo(lcTyping).noquote()
                        << "SelectionRead failed for a format:" << reply.error().message();
                    readNext(read);
                    return;
                }
                read->bytes.clear();
                read->notifier = new QSocketNotifier(read->fd, QSocketNotifier::Read, this);
                connect(read->notifier, &QSocketNotifier::activated, this, [this, read, type] {
                    char buffer[65536];
                    for (;;) {
                        const ssize_t n = ::read(read->fd, buffer, sizeof buffer);
                        if (n > 0) {
                            read->bytes.append(buffer, n);
                            if (read->total + read->bytes.size() > saveLimit) {
                                finishRead(read, QCoreApplication::translate(
                                                     "Keyloom",
                                                     "The clipboard holds more than can be kept "
                                                     "during a paste; nothing was pasted, so it "
                                                     "is left as it is."));
                                return;
                            }
                            continue;
                        }
                        if (n < 0 && errno == EINTR)
                            continue;
                        if (n < 0 && errno == EAGAIN)
                            return;
                        break; // end of data, or an error: keep what arrived
                    }
                    read->notifier->setEnabled(false);
                    read->notifier->deleteLater();
                    read->notifier = nullptr;
                    ::close(read->fd);
                    read->fd = -1;
                    read->total += read->bytes.size();
                    read->formats.emplace_back(type, std::move(read->bytes));
                    read->bytes = QByteArray();
                    readNext(read);
                });
            });
}

void PortalClipboard::finishRead(const std::shared_ptr<Read>& read, const QString& failure)
{
    if (read->finished)
        return;
    read->finished = true;
    if (read->notifier) {
        read->notifier->setEnabled(false);
        read->notifier->deleteLater();
        read->notifier = nullptr;
    }
    if (read->fd >= 0)
        ::close(read->fd);
    read->fd = -1;
    if (read->timeout) {
        read->timeout->stop();
        read->timeout->deleteLater();
        read->timeout = nullptr;
    }
    SavedClipboard result;
    if (failure.isEmpty()) {
        ClipboardContents contents;
        for (auto& [type, bytes] : read->formats)
            contents.formats.append({type, bytes});
        result.contents = std::move(contents);
    } else {
        result.failure = failure;
    }
    QTimer::singleShot(0, this, [done = read->done, result] { done(result); });
}

void PortalClipboard::serve(Formats formats, std::function<void()> fetched)
{
    QStringList types;
    for (const auto& entry : formats)
        types << entry.first;
    m_served = std::move(formats);
    m_fetched = std::move(fetched);
    m_serving = true;
    m_awaitingOwnership = true;
    QVariantMap options;
    // No types unsets the selection: the user's clipboard was empty.
    if (!types.isEmpty())
        options.insert(QStringLiteral("mime_types"), types);
    ++m_pendingSets;
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(clipboardCall(
            QStringLiteral("SetSelection"),
            {QVariant::fromValue(QDBusObjectPath(m_session->sessionHandle())), options})),
        this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            --m_pendingSets;
            if (call->isError())
                qCWarning(lcTyping).noquote() << "SetSelection failed:" << call->error().message();
        });
}

PostFailure PortalClipboard::put(const QString& text, std::function<void()> fetched, bool)
{
    if (!isAvailable())
        return gnomeClipboardProblem();
    const QByteArray utf8 = text.toUtf8();
    serve({{QStringLiteral("text/plain;charset=utf-8"), utf8},
           {QStringLiteral("text/plain"), utf8},
           {QStringLiteral("UTF8_STRING"), utf8},
           {secretHint, QByteArrayLiteral("secret")}},
          std::move(fetched));
    return std::nullopt;
}

bool PortalClipboard::restore(const ClipboardContents& saved)
{
    m_fetched = nullptr;
    // A newer copy by the user stays where it is.
    if (!m_serving || !isAvailable())
        return false;
    Formats formats;
    for (const auto& [type, bytes] : saved.formats)
        formats.emplace_back(type, bytes);
    serve(std::move(formats), {});
    if (saved.formats.isEmpty())
        m_serving = false;
    return true;
}
