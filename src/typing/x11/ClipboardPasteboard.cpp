// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ClipboardPasteboard.h"

#include "PasteChord.h"
#include "X11Connection.h"
#include "typing/TypingLog.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <X11/Xatom.h>
#include <xcb/xcb.h>
#include <X11/Xlib.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Targets that describe or act on the selection rather than carry its data.
bool isMetaTarget(const QByteArray& name)
{
    static const QList<QByteArray> meta{"TARGETS",          "MULTIPLE",        "TIMESTAMP",
                                        "SAVE_TARGETS",     "DELETE",          "INSERT_SELECTION",
                                        "INSERT_PROPERTY",  "CLIPBOARD_MANAGER"};
    return meta.contains(name);
}

// The text forms the toolkit derives from one "text/plain" again on restore.
bool isTextTarget(const QByteArray& name)
{
    return name == "UTF8_STRING" || name == "STRING" || name == "TEXT" ||
           name == "COMPOUND_TEXT" || name.startsWith("text/plain");
}

class Reader
{
public:
    Reader(Display* display, SteadyClock::time_point deadline)
        : m_display(display), m_deadline(deadline)
    {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, m_window, PropertyChangeMask);
        m_clipboard = XInternAtom(display, "CLIPBOARD", False);
        m_property = XInternAtom(display, "KEYLOOM_SAVED", False);
        m_incr = XInternAtom(display, "INCR", False);
    }
    ~Reader() { XDestroyWindow(m_display, m_window); }

    Atom clipboard() const { return m_clipboard; }
    bool timedOut() const { return m_timedOut; }
    qint64 total = 0;

    // The bytes of `target`, or nullopt when the owner refused it or did not answer. 32-bit
    // data (atom lists) comes back as a packed array of 32-bit values.
    std::optional<QByteArray> convert(Atom target, qint64 limit)
    {
        XConvertSelection(m_display, m_clipboard, target, m_property, m_window, CurrentTime);
        XFlush(m_display);
        XEvent event{};
        if (!waitFor(event, [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == m_window;
            }))
            return std::nullopt;
        if (event.xselection.property == None)
            return std::nullopt;
        Atom type = None;
        int format = 0;
        QByteArray bytes;
        if (!readProperty(bytes, type, format))
            return std::nullopt;
        if (type != m_incr)
            return format == 8 || target == XInternAtom(m_display, "TARGETS", False)
                       ? std::optional(bytes)
                       : std::nullopt;
        // Large data arrives in pieces; each deletion of the property asks for the next.
        QByteArray whole;
        for (;;) {
            if (!waitFor(event, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == m_window &&
                           e.xproperty.atom == m_property && e.xproperty.state == PropertyNewValue;
                }))
                return std::nullopt;
            QByteArray piece;
            if (!readProperty(piece, type, format))
                return std::nullopt;
            if (piece.isEmpty())
                break;
            whole += piece;
            if (total + whole.size() > limit) {
                m_tooLarge = true;
                return std::nullopt;
            }
        }
        return whole;
    }
    bool tooLarge() const { return m_tooLarge; }

private:
    bool readProperty(QByteArray& bytes, Atom& type, int& format)
    {
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, m_window, m_property, 0, LONG_MAX / 4, True,
                               AnyPropertyType, &type, &format, &count, &after, &data) != Success)
            return false;
        if (format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                const quint32 value = static_cast<quint32>(items[i]);
                bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            }
        } else if (format == 16) {
            bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count * 2));
        } else if (data) {
            bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count));
        }
        if (data)
            XFree(data);
        XFlush(m_display);
        return true;
    }

    template<typename Match>
    bool waitFor(XEvent& event, Match match)
    {
        for (;;) {
            while (XPending(m_display)) {
                XNextEvent(m_display, &event);
                if (match(event))
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  m_deadline - SteadyClock::now())
                                  .count();
            if (left <= 0) {
                m_timedOut = true;
                return false;
            }
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left, 100)));
        }
    }

    Display* m_display;
    SteadyClock::time_point m_deadline;
    Window m_window = 0;
    Atom m_clipboard = None, m_property = None, m_incr = None;
    bool m_timedOut = false;
    bool m_tooLarge = false;
};

} // namespace

// Notes which window asked for the selection Qt is answering now: Qt reads the text from the
// mime data while it handles that request.
class ClipboardPasteboard::RequestorWatch : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "xcb_generic_event_t") {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                requestor =
                    reinterpret_cast<const xcb_selection_request_event_t*>(event)->requestor;
        }
        return false;
    }
    quint64 requestor = 0;
};

namespace {

// Tells when the receiver asks for the text; everything else as QMimeData. Reads by other
// programs (a clipboard manager polling) are served but not counted.
class FetchNotingMimeData : public QMimeData
{
public:
    FetchNotingMimeData(std::function<void()> fetched, std::function<bool()> byReceiver)
        : m_fetched(std::move(fetched)), m_byReceiver(std::move(byReceiver))
    {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (m_fetched && format.startsWith(QLatin1String("text/plain"))) {
            if (!m_byReceiver || m_byReceiver())
                m_fetched();
            else
                qCDebug(lcTyping) << "the pasted text was read by another program; not counted";
        }
        return QMimeData::retrieveData(format, type);
    }

private:
    std::function<void()> m_fetched;
    std::function<bool()> m_byReceiver;
};

QMimeData* secretText(const QString& text, std::function<void()> fetched,
                      std::function<bool()> byReceiver)
{
    auto* data = new FetchNotingMimeData(std::move(fetched), std::move(byReceiver));
    data->setData(QStringLiteral("text/plain"), text.toUtf8());
    // Clipboard managers leave data marked so out of their history.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

} // namespace

SavedClipboard readClipboard(const QByteArray& displayName, int timeoutMs, qint64 sizeLimit)
{
    const auto failed = [](const char* why) {
        return SavedClipboard{std::nullopt, QCoreApplication::translate("Keyloom", why)};
    };
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return failed("The clipboard could not be read (no X display).");
    SavedClipboard result;
    {
        Reader reader(display, SteadyClock::now() + std::chrono::milliseconds(timeoutMs));
        if (XGetSelectionOwner(display, reader.clipboard()) == None) {
            result.contents = ClipboardContents{};
        } else if (const auto targets =
                       reader.convert(XInternAtom(display, "TARGETS", False), sizeLimit)) {
            ClipboardContents contents;
            for (qsizetype at = 0; at + 4 <= targets->size(); at += 4) {
                quint32 atom = 0;
                std::memcpy(&atom, targets->constData() + at, 4);
                char* name = XGetAtomName(display, atom);
                if (!name)
                    continue;
                const QByteArray target(name);
                XFree(name);
                if (isMetaTarget(target) || target.isEmpty())
                    continue;
                const auto bytes = reader.convert(atom, sizeLimit - reader.total);
                if (reader.timedOut() || reader.tooLarge())
                    break;
                if (!bytes)
                    continue; // the owner offers it but will not give it: nothing to keep
                reader.total += bytes->size();
                if (reader.total > sizeLimit)
                    break;
                contents.formats.append({QString::fromLatin1(target), *bytes});
            }
            if (reader.tooLarge() || reader.total > sizeLimit)
                result = failed("The clipboard holds more than can be kept during a paste; "
                                "nothing was pasted, so it is left as it is.");
            else if (reader.timedOut())
                result = failed("The program that owns the clipboard did not answer; nothing "
                                "was pasted, so the clipboard is left as it is.");
            else
                result.contents = std::move(contents);
        } else {
            result = failed("The program that owns the clipboard did not answer; nothing was "
                            "pasted, so the clipboard is left as it is.");
        }
    }
    XCloseDisplay(display);
    return result;
}

struct ClipboardPasteboard::Channel
{
    std::mutex mutex;
    QObject* receiver = nullptr;
};

ClipboardPasteboard::ClipboardPasteboard(std::shared_ptr<X11Connection> connection)
    : m_x11(std::move(connection)), m_channel(std::make_shared<Channel>()),
      m_requestors(std::make_shared<RequestorWatch>())
{
    m_channel->receiver = new QObject;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(m_requestors.get());
}

ClipboardPasteboard::~ClipboardPasteboard()
{
    QObject* receiver = nullptr;
    {
        const std::lock_guard lock(m_channel->mutex);
        receiver = std::exchange(m_channel->receiver, nullptr);
    }
    delete receiver; // drops a result still queued
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_requestors.get());
}

void ClipboardPasteboard::save(std::function<void(SavedClipboard)> done)
{
    Display* ours = m_x11 ? m_x11->display() : nullptr;
    const QByteArray name = ours ? QByteArray(DisplayString(ours)) : qgetenv("DISPLAY");
    std::thread([channel = m_channel, name, done = std::move(done)]() mutable {
        SavedClipboard saved = readClipboard(name, saveTimeoutMs, sizeLimit);
        const std::lock_guard lock(channel->mutex);
        if (!channel->receiver)
            return;
        QMetaObject::invokeMethod(
            channel->receiver,
            [done = std::move(done), saved = std::move(saved)]() mutable {
                done(std::move(saved));
            },
            Qt::QueuedConnection);
    }).detach();
}

PostFailure ClipboardPasteboard::put(const QString& text, std::function<void()> fetched,
                                     bool alsoPrimary)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return QCoreApplication::translate("Keyloom", "There is no clipboard to paste through.");
    // The receiver is the program whose window has the keyboard now; a read by a window of
    // another program (or one we cannot tell) does not count as its fetch.
    std::function<bool()> byReceiver;
    const quint64 receiver = m_x11 ? inputFocus(*m_x11) : 0;
    if (receiver > PointerRoot) {
        byReceiver = [x11 = m_x11, watch = m_requestors, receiver] {
            return !watch->requestor || sameClient(*x11, watch->requestor, receiver);
        };
    }
    m_putClipboard = secretText(text, fetched, byReceiver);
    clipboard->setMimeData(m_putClipboard, QClipboard::Clipboard);
    // A receiver that pastes from PRIMARY (xterm) fetches only from there: its fetch counts too.
    const bool primary = alsoPrimary && clipboard->supportsSelection();
    if (primary) {
        m_putPrimary = secretText(text, std::move(fetched), byReceiver);
        clipboard->setMimeData(m_putPrimary, QClipboard::Selection);
    }
    // Without both, the receiver would paste what the selection held before.
    if (!clipboard->ownsClipboard() || (primary && !clipboard->ownsSelection()))
        return QCoreApplication::translate("Keyloom", "The clipboard could not be taken over.");
    return std::nullopt;
}

bool ClipboardPasteboard::restore(const ClipboardContents& saved)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    if (m_putPrimary && clipboard->ownsSelection() &&
        clipboard->mimeData(QClipboard::Selection) == m_putPrimary)
        clipboard->clear(QClipboard::Selection);
    m_putPrimary = nullptr;

    // A newer copy (by the user or another program) stays where it is.
    const bool stillOurs = m_putClipboard && clipboard->ownsClipboard() &&
                           clipboard->mimeData(QClipboard::Clipboard) == m_putClipboard;
    m_putClipboard = nullptr;
    if (!stillOurs) {
        qCInfo(lcTyping) << "the clipboard changed during the paste; left as it is";
        return false;
    }
    if (saved.formats.isEmpty()) {
        clipboard->clear(QClipboard::Clipboard);
        return true;
    }
    auto* data = new QMimeData;
    QByteArray text;
    for (const auto& [format, bytes] : saved.formats) {
        const QByteArray target = format.toLatin1();
        if (isTextTarget(target)) {
            // UTF-8 forms win over Latin-1 STRING.
            if (target == "UTF8_STRING" || target.contains("utf-8") || text.isNull())
                text = target == "STRING" ? QString::fromLatin1(bytes).toUtf8() : bytes;
            continue;
        }
        data->setData(format, bytes);
    }
    if (!text.isNull())
        data->setData(QStringLiteral("text/plain"), text);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return true;
}
