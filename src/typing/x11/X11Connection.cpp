// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11Connection.h"

#include "typing/TypingLog.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
// The trap that counts errors now. Xlib calls its error handler without any context of ours.
thread_local XErrorTrap* activeTrap = nullptr;
} // namespace

X11Connection::X11Connection()
{
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            m_display = x11->display();
    }
    if (!m_display && qEnvironmentVariableIsSet("DISPLAY")) {
        m_display = XOpenDisplay(nullptr);
        m_own = m_display != nullptr;
    }
    if (!m_display) {
        qCInfo(lcTyping) << "no X display";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    m_xtest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    m_xkb = XkbQueryExtension(m_display, &opcode, &event, &error, &major, &minor);
    qCInfo(lcTyping) << "X connection" << (m_own ? "of our own" : "shared with Qt") << "XTEST"
                     << m_xtest << "XKB" << m_xkb;
}

X11Connection::~X11Connection()
{
    if (m_own && m_display)
        XCloseDisplay(m_display);
}

void X11Connection::drainEvents()
{
    if (!m_own || !m_display)
        return;
    XEvent event;
    while (XPending(m_display) > 0)
        XNextEvent(m_display, &event);
}

namespace {
int countError(Display*, XErrorEvent*)
{
    if (activeTrap)
        activeTrap->noteError();
    return 0;
}
} // namespace

XErrorTrap::XErrorTrap(Display* display)
    : m_display(display),
      m_previous(reinterpret_cast<int (*)(Display*, void*)>(XSetErrorHandler(countError))),
      m_outer(activeTrap)
{
    if (m_display)
        XSync(m_display, False); // earlier errors belong to whoever caused them
    activeTrap = this;
    m_errors = 0;
}

XErrorTrap::~XErrorTrap()
{
    if (m_display)
        XSync(m_display, False);
    activeTrap = m_outer;
    if (m_outer)
        m_outer->m_errors += m_errors; // the outer trap's requests were synced too
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous));
}

bool XErrorTrap::sync()
{
    if (m_display)
        XSync(m_display, False);
    return m_errors == 0;
}
