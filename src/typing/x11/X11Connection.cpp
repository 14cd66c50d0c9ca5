#include "X11Connection.h"

#include "typing/TypingLog.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
Display* g_display = nullptr;
bool g_own = false;
bool g_probed = false;
bool g_xtest = false;
bool g_xkb = false;
int g_errorCount = 0;

int countError(Display*, XErrorEvent*)
{
    ++g_errorCount;
    return 0;
}

void probe()
{
    if (g_probed)
        return;
    g_probed = true;
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            g_display = x11->display();
    }
    if (!g_display && qEnvironmentVariableIsSet("DISPLAY")) {
        g_display = XOpenDisplay(nullptr);
        g_own = g_display != nullptr;
    }
    if (!g_display) {
        qCInfo(lcTyping) << "no X display";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    g_xtest = XTestQueryExtension(g_display, &event, &error, &major, &minor);
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    g_xkb = XkbQueryExtension(g_display, &opcode, &event, &error, &major, &minor);
    qCInfo(lcTyping) << "X connection" << (g_own ? "of our own" : "shared with Qt") << "XTEST"
                     << g_xtest << "XKB" << g_xkb;
}
} // namespace

namespace X11Connection {
Display* display()
{
    probe();
    return g_display;
}

bool isOwnConnection()
{
    probe();
    return g_own;
}

bool hasXTest()
{
    probe();
    return g_xtest;
}

bool hasXkb()
{
    probe();
    return g_xkb;
}

void drainEvents()
{
    if (!g_own || !g_display)
        return;
    XEvent event;
    while (XPending(g_display) > 0)
        XNextEvent(g_display, &event);
}
} // namespace X11Connection

XErrorTrap::XErrorTrap(Display* display)
    : m_display(display),
      m_previous(reinterpret_cast<int (*)(Display*, void*)>(XSetErrorHandler(countError))),
      m_errorsBefore(g_errorCount)
{
    if (m_display)
        XSync(m_display, False); // earlier errors belong to whoever caused them
    m_errorsBefore = g_errorCount;
}

XErrorTrap::~XErrorTrap()
{
    if (m_display)
        XSync(m_display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previous));
}

bool XErrorTrap::sync()
{
    if (m_display)
        XSync(m_display, False);
    return g_errorCount == m_errorsBefore;
}
