// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "FocusedClientSync.h"

#include "X11Connection.h"
#include "typing/TypingLog.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

FocusedClientSync::FocusedClientSync(Display* main)
    : m_main(main)
{
    if (!m_main)
        return;
    m_watch = XOpenDisplay(DisplayString(m_main));
    if (!m_watch) {
        qCInfo(lcTyping) << "no second X connection; receivers are paced by delays alone";
        return;
    }
    m_atomProtocols = XInternAtom(m_watch, "WM_PROTOCOLS", False);
    m_atomPing = XInternAtom(m_watch, "_NET_WM_PING", False);
    m_atomActive = XInternAtom(m_watch, "_NET_ACTIVE_WINDOW", False);
    // Ping answers go to the root with SubstructureNotify (GTK, browsers) or StructureNotify (Qt)
    // as the mask; focus moves show as a property change.
    XSelectInput(m_watch, DefaultRootWindow(m_watch),
                 StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
    XFlush(m_watch);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_watch), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { poll(); });
}

FocusedClientSync::~FocusedClientSync()
{
    m_notifier.reset();
    if (m_watch)
        XCloseDisplay(m_watch);
}

void FocusedClientSync::retarget()
{
    m_activeChanged = false;
    m_target = 0;
    m_targetPings = false;
    m_gaveUp = false;
    m_outstanding.clear();
    m_java = false;
    if (!m_watch)
        return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_watch, DefaultRootWindow(m_watch), m_atomActive, 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        m_target = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    if (!m_target) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_watch, &focus, &revert);
        if (focus != None && focus != PointerRoot)
            m_target = focus;
    }
    if (!m_target)
        return;
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Atom* protocols = nullptr;
    int protocolCount = 0;
    if (XGetWMProtocols(m_watch, m_target, &protocols, &protocolCount)) {
        for (int i = 0; i < protocolCount; ++i)
            m_targetPings = m_targetPings || protocols[i] == m_atomPing;
        XFree(protocols);
    }
    // A Java toolkit window: older releases name the frame class, newer ones name the main
    // class, so the process behind the window tells.
    XClassHint hint{};
    if (XGetClassHint(m_watch, m_target, &hint)) {
        m_java = hint.res_name && QByteArray(hint.res_name).toLower().startsWith("sun-awt-x11-");
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const Atom pidAtom = XInternAtom(m_watch, "_NET_WM_PID", False);
    data = nullptr;
    if (!m_java &&
        XGetWindowProperty(m_watch, m_target, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
        const unsigned long pid = *reinterpret_cast<unsigned long*>(data);
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        m_java = QFileInfo(exe).fileName() == QLatin1String("java");
    }
    if (data)
        XFree(data);
    XSync(m_watch, False);
    XSetErrorHandler(previous);
    qCDebug(lcTyping) << "focused client" << Qt::hex << m_target << "answers pings"
                      << m_targetPings << "java" << m_java;
}

bool FocusedClientSync::answers() const
{
    if (!m_gaveUp && !m_outstanding.empty() &&
        Clock::now() - m_outstanding.front().second > answerLimit) {
        qCInfo(lcTyping) << "the focused client stopped answering; pacing by delays";
        m_gaveUp = true;
        m_outstanding.clear();
    }
    return m_watch && m_target && m_targetPings && !m_gaveUp;
}

FocusedClientSync::Serial FocusedClientSync::ping()
{
    if (m_activeChanged) {
        // Finding the new window takes a round trip on our watching connection, which the
        // server does not answer while the keystroke's connection holds it: that would freeze
        // the desktop. The window is found from the event loop, once the hold is over; until
        // then presses are paced by delays.
        if (!m_retargetQueued && m_notifier) {
            m_retargetQueued = true;
            QTimer::singleShot(0, m_notifier.get(), [this] {
                m_retargetQueued = false;
                if (m_activeChanged)
                    retarget();
            });
        }
        return 0;
    }
    if (!answers())
        return 0;
    const Serial serial = ++m_next;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_target;
    event.xclient.message_type = m_atomProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(m_atomPing);
    event.xclient.data.l[1] = long(serial);
    event.xclient.data.l[2] = long(m_target);
    XSendEvent(m_main, m_target, False, NoEventMask, &event);
    XFlush(m_main);
    m_outstanding.emplace_back(serial, Clock::now());
    return serial;
}

bool FocusedClientSync::confirmed(Serial serial) const
{
    return serial != 0 && m_answered >= serial;
}

void FocusedClientSync::poll()
{
    if (!m_watch)
        return;
    bool answered = false;
    while (XPending(m_watch) > 0) {
        XEvent event;
        XNextEvent(m_watch, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == m_atomActive) {
            m_activeChanged = true;
            continue;
        }
        if (event.type != ClientMessage || event.xclient.message_type != m_atomProtocols ||
            Atom(event.xclient.data.l[0]) != m_atomPing ||
            (unsigned long)event.xclient.data.l[2] != m_target)
            continue;
        const Serial serial = Serial(event.xclient.data.l[1]);
        while (!m_outstanding.empty() && m_outstanding.front().first <= serial) {
            if (m_outstanding.front().first == serial) {
                m_answered = std::max(m_answered, serial);
                answered = true;
            }
            m_outstanding.pop_front();
        }
    }
    if (answered && m_onAnswer)
        m_onAnswer();
}
