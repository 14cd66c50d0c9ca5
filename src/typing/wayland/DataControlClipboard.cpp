// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "DataControlClipboard.h"

#include "typing/TypingLog.h"
#include "wayland/WaylandConnection.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

struct DataControlClipboard::Offer
{
    zwlr_data_control_offer_v1* offer = nullptr;
    QStringList types;

    ~Offer()
    {
        if (offer)
            zwlr_data_control_offer_v1_destroy(offer);
    }
};

namespace {
// ext-data-control is wlroots' data-control made standard: the same requests, events and
// arguments in the same order. Only the requests that create objects differ (they name the
// protocol's own interfaces); everything else is sent and received through the wlroots names.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
static_assert(sizeof(ext_data_control_device_v1_listener) ==
              sizeof(zwlr_data_control_device_v1_listener));
static_assert(sizeof(ext_data_control_source_v1_listener) ==
              sizeof(zwlr_data_control_source_v1_listener));
static_assert(sizeof(ext_data_control_offer_v1_listener) ==
              sizeof(zwlr_data_control_offer_v1_listener));

const char* const plainTextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                      "STRING", "TEXT"};
const QString secretHint = QStringLiteral("x-kde-passwordManagerHint");

const zwlr_data_control_offer_v1_listener offerListener = {
    [](void* data, zwlr_data_control_offer_v1*, const char* mimeType) {
        static_cast<QStringList*>(data)->append(QString::fromUtf8(mimeType));
    }};

// Reading one format of an offer through a pipe, from the event loop.
struct Read
{
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray bytes;
    bool done = false;
};
} // namespace

DataControlClipboard::DataControlClipboard(std::shared_ptr<WaylandConnection> connection,
                                           QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
    if (!m_connection || !m_connection->hasDataControl() || !m_connection->seat())
        return;
    static const zwlr_data_control_device_v1_listener listener = {
        &DataControlClipboard::onDataOffer, &DataControlClipboard::onSelection,
        &DataControlClipboard::onFinished, &DataControlClipboard::onPrimarySelection};
    if (auto* manager = m_connection->extDataControlManager())
        m_device = reinterpret_cast<zwlr_data_control_device_v1*>(
            ext_data_control_manager_v1_get_data_device(manager, m_connection->seat()));
    else
        m_device = zwlr_data_control_manager_v1_get_data_device(
            m_connection->dataControlManager(), m_connection->seat());
    zwlr_data_control_device_v1_add_listener(m_device, &listener, this);
    // The current selection arrives at once, before the answer to a sync sent after it. Without
    // a selection some compositors (KWin) send nothing at all: that answer then says the
    // clipboard is empty.
    static const wl_callback_listener syncListener = {
        [](void* data, wl_callback* callback, uint32_t) {
            auto* self = static_cast<DataControlClipboard*>(data);
            wl_callback_destroy(callback);
            self->m_sync = nullptr;
            if (!self->m_selectionKnown && self->m_device) {
                self->m_selectionKnown = true;
                emit self->selectionChanged();
            }
        }};
    m_sync = wl_display_sync(m_connection->display());
    wl_callback_add_listener(m_sync, &syncListener, this);
    m_connection->flush();
}

DataControlClipboard::~DataControlClipboard()
{
    m_pending.clear();
    m_selection.reset();
    if (m_sync)
        wl_callback_destroy(m_sync);
    if (m_source)
        zwlr_data_control_source_v1_destroy(m_source);
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    if (m_connection)
        m_connection->flush();
}

QStringList DataControlClipboard::offeredTypes() const
{
    return m_selection ? m_selection->types : QStringList();
}

void DataControlClipboard::onDataOffer(void* data, zwlr_data_control_device_v1*,
                                       zwlr_data_control_offer_v1* id)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    auto offer = std::make_unique<Offer>();
    offer->offer = id;
    zwlr_data_control_offer_v1_add_listener(id, &offerListener, &offer->types);
    self->m_pending.push_back(std::move(offer));
}

void DataControlClipboard::onSelection(void* data, zwlr_data_control_device_v1*,
                                       zwlr_data_control_offer_v1* id)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    self->m_selectionKnown = true;
    self->m_selection.reset();
    for (auto it = self->m_pending.begin(); it != self->m_pending.end(); ++it) {
        if ((*it)->offer == id) {
            self->m_selection = std::move(*it);
            self->m_pending.erase(it);
            break;
        }
    }
    emit self->selectionChanged();
}

void DataControlClipboard::onPrimarySelection(void* data, zwlr_data_control_device_v1*,
                                              zwlr_data_control_offer_v1* id)
{
    // The primary selection is not ours to touch: forget its offer.
    auto* self = static_cast<DataControlClipboard*>(data);
    for (auto it = self->m_pending.begin(); it != self->m_pending.end(); ++it) {
        if ((*it)->offer == id) {
            self->m_pending.erase(it);
            break;
        }
    }
}

void DataControlClipboard::onFinished(void* data, zwlr_data_control_device_v1*)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    qCWarning(lcTyping) << "the compositor withdrew clipboard access";
    self->m_pending.clear();
    self->m_selection.reset();
    zwlr_data_control_device_v1_destroy(self->m_device);
    self->m_device = nullptr;
}

void DataControlClipboard::save(std::function<void(std::optional<Formats>)> done)
{
    auto finishLater = [done](std::optional<Formats> formats) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, formats] { done(formats); }, Qt::QueuedConnection);
    };
    if (!m_device || !m_connection->isAlive())
        return finishLater(std::nullopt);
    if (!m_selectionKnown) {
        // Just created: the compositor's word on the current selection is on its way, and
        // reading "nothing" now would lose the user's clipboard.
        auto waited = std::make_shared<bool>(false);
        auto again = [this, done, waited] {
            if (std::exchange(*waited, true))
                return;
            if (m_selectionKnown)
                save(done);
            else
                done(std::nullopt);
        };
        connect(this, &DataControlClipboard::selectionChanged, this, again,
                Qt::SingleShotConnection);
        QTimer::singleShot(saveTimeoutMs, this, again);
        return;
    }
    if (!m_selection)
        return finishLater(Formats{});
    if (m_source) // ours: nothing to read from a receiver
        return finishLater(m_served);

    struct Job
    {
        QStringList types;
        std::vector<std::shared_ptr<Read>> reads;
        std::function<void(std::optional<Formats>)> done;
        QTimer* timeout = nullptr;
        bool finished = false;
    };
    auto job = std::make_shared<Job>();
    job->types = m_selection->types;
    job->done = std::move(done);

    auto finish = [job] {
        if (job->finished)
            return;
        job->finished = true;
        Formats formats;
        qsizetype total = 0;
        for (qsizetype i = 0; i < job->types.size(); ++i) {
            const auto& read = job->reads[std::size_t(i)];
            if (read->notifier) {
                read->notifier->setEnabled(false);
                read->notifier->deleteLater();
                read->notifier = nullptr;
            }
            if (read->fd >= 0)
                ::close(read->fd);
            read->fd = -1;
            if (!read->done) {
                qCWarning(lcTyping) << "a clipboard format was not read in time; it is not kept";
                continue;
            }
            if (total + read->bytes.size() > saveLimit) {
                qCWarning(lcTyping) << "a clipboard format is too large to keep";
                continue;
            }
            total += read->bytes.size();
            formats.emplace_back(job->types[i], read->bytes);
        }
        if (job->timeout)
            job->timeout->deleteLater();
        job->done(std::move(formats));
    };

    for (const QString& type : job->types) {
        auto read = std::make_shared<Read>();
        job->reads.push_back(read);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            read->done = true; // kept empty
            continue;
        }
        zwlr_data_control_offer_v1_receive(m_selection->offer, type.toUtf8().constData(), fds[1]);
        ::close(fds[1]);
        read->fd = fds[0];
        read->notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read);
        QObject::connect(
            read->notifier, &QSocketNotifier::activated, read->notifier, [job, read, finish] {
                char buffer[65536];
                for (;;) {
                    const ssize_t n = ::read(read->fd, buffer, sizeof buffer);
                    if (n > 0) {
                        read->bytes.append(buffer, n);
                        if (read->bytes.size() > saveLimit)
                            break; // dropped in finish
                        continue;
                    }
                    if (n < 0 && (errno == EAGAIN || errno == EINTR))
                        return;
                    break; // end of data or an error
                }
                read->done = read->bytes.size() <= saveLimit;
                read->notifier->setEnabled(false);
                for (const auto& other : job->reads) {
                    if (!other->done && other->notifier && other->notifier->isEnabled())
                        return;
                }
                finish();
            });
    }
    job->timeout = new QTimer;
    job->timeout->setSingleShot(true);
    QObject::connect(job->timeout, &QTimer::timeout, job->timeout, finish);
    job->timeout->start(saveTimeoutMs);
    m_connection->flush();
    if (job->types.isEmpty())
        finish();
}

void DataControlClipboard::set(Formats formats)
{
    if (!m_device || !m_connection->isAlive())
        return;
    dropSource();
    if (formats.empty()) {
        zwlr_data_control_device_v1_set_selection(m_device, nullptr);
        m_connection->flush();
        return;
    }
    static const zwlr_data_control_source_v1_listener listener = {
        &DataControlClipboard::onSend, &DataControlClipboard::onCancelled};
    if (auto* manager = m_connection->extDataControlManager())
        m_source = reinterpret_cast<zwlr_data_control_source_v1*>(
            ext_data_control_manager_v1_create_data_source(manager));
    else
        m_source =
            zwlr_data_control_manager_v1_create_data_source(m_connection->dataControlManager());
    zwlr_data_control_source_v1_add_listener(m_source, &listener, this);
    for (const auto& [type, bytes] : formats)
        zwlr_data_control_source_v1_offer(m_source, type.toUtf8().constData());
    m_served = std::move(formats);
    zwlr_data_control_device_v1_set_selection(m_device, m_source);
    m_connection->flush();
}

void DataControlClipboard::dropSource()
{
    if (m_source) {
        zwlr_data_control_source_v1_destroy(m_source);
        m_source = nullptr;
    }
    m_served.clear();
}

void DataControlClipboard::onSend(void* data, zwlr_data_control_source_v1* source,
                                  const char* mimeType, int32_t fd)
{
    auto* self = static_cast<DataControlClipboard*>(data);
    const QString type = QString::fromUtf8(mimeType);
    if (source != self->m_source) {
        ::close(fd);
        return;
    }
    for (const auto& [offered, bytes] : self->m_served) {
        if (offered == type) {
            self->writeTo(fd, bytes, type);
            return;
        }
    }
    ::close(fd);
}

void DataControlClipboard::writeTo(int fd, QByteArray bytes, QString mimeType)
{
    // Written from the event loop: a receiver that reads slowly must not stall us.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct Write
    {
        int fd;
        QByteArray bytes;
        qsizetype offset = 0;
    };
    auto write = std::make_shared<Write>(Write{fd, std::move(bytes)});
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    QPointer<DataControlClipboard> self(this);
    connect(notifier, &QSocketNotifier::activated, notifier, [write, notifier, mimeType, self] {
        while (write->offset < write->bytes.size()) {
            const ssize_t n = ::write(write->fd, write->bytes.constData() + write->offset,
                                      size_t(write->bytes.size() - write->offset));
            if (n > 0) {
                write->offset += n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            break; // the receiver went away
        }
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(write->fd);
        if (self)
            emit self->fetched(mimeType);
    });
}

void DataControlClipboard::onCancelled(void* data, zwlr_data_control_source_v1* source)
{
    // Someone else took the selection.
    auto* self = static_cast<DataControlClipboard*>(data);
    if (source == self->m_source) {
        self->m_source = nullptr;
        self->m_served.clear();
    }
    zwlr_data_control_source_v1_destroy(source);
}

DataControlClipboard::Formats DataControlClipboard::secretText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return {{QStringLiteral("text/plain;charset=utf-8"), utf8},
            {QStringLiteral("text/plain"), utf8},
            {QStringLiteral("UTF8_STRING"), utf8},
            {secretHint, QByteArrayLiteral("secret")}};
}

std::optional<QString> DataControlClipboard::textOf(const Formats& formats)
{
    for (const char* wanted : plainTextTypes) {
        for (const auto& [type, bytes] : formats) {
            if (type == QLatin1String(wanted))
                return QString::fromUtf8(bytes);
        }
    }
    return std::nullopt;
}
