// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11WindowActivation.h"
#include "x11/QtXcbConnection.h"
#include "x11/XcbReply.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t sourcePager = 2; // a request on the user's behalf, not a focus grab

} // namespace

std::shared_ptr<X11WindowActivation> X11WindowActivation::create()
{
    const QtXcbConnection x11 = QtXcbConnection::get();
    if (!x11.connection)
        return nullptr;
    return std::make_shared<X11WindowActivation>(x11.connection, x11.root);
}

X11WindowActivation::X11WindowActivation(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection), m_root(root), m_activeWindow(atom("_NET_ACTIVE_WINDOW")),
      m_supportingCheck(atom("_NET_SUPPORTING_WM_CHECK"))
{}

xcb_atom_t X11WindowActivation::atom(const char* name) const
{
    auto reply = own(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t X11WindowActivation::windowProperty(xcb_window_t window, xcb_atom_t property) const
{
    if (property == XCB_ATOM_NONE)
        return 0;
    auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

bool X11WindowActivation::hasWindowManager() const
{
    const xcb_window_t check = windowProperty(m_root, m_supportingCheck);
    // A stale property from a window manager that has gone points at a window that is gone too.
    return check != 0 && windowProperty(check, m_supportingCheck) == check;
}

WindowActivation::WindowRef X11WindowActivation::activeWindow()
{
    if (hasWindowManager()) {
        if (const xcb_window_t active = windowProperty(m_root, m_activeWindow))
            return active;
    }
    auto focus =
        own(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == m_root)
        return 0;
    return focus->focus;
}

void X11WindowActivation::activate(WindowRef window)
{
    if (window == 0)
        return;
    const auto target = xcb_window_t(window);
    if (hasWindowManager() && m_activeWindow != XCB_ATOM_NONE) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = m_activeWindow;
        message.data.data32[0] = sourcePager;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, target, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, target, XCB_CURRENT_TIME);
    }
    xcb_flush(m_connection);
}
