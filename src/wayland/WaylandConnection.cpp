// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WaylandConnection.h"

#include "WaylandLog.h"

#include "ext-data-control-v1-client-protocol.h"
#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWayland, "keyloom.wayland", QtWarningMsg)

namespace {
// A compositor that reads nothing for this long while we have requests for it is stuck.
constexpr qint64 backlogLimitMs = 2000;

qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open(const QByteArray& socketName)
{
    wl_display* display =
        wl_display_connect(socketName.isEmpty() ? nullptr : socketName.constData());
    if (!display) {
        qCInfo(lcWayland) << "no Wayland compositor to connect to";
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // Globals, then the seat's capabilities, then its keyboard's keymap: each answers the one
    // before. Done once at start; the compositor answers at once.
    for (int round = 0; round < 3 && connection->isAlive(); ++round) {
        if (wl_display_roundtrip(display) < 0)
            connection->markDead();
    }
    if (!connection->isAlive())
        return nullptr;
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : m_display(display)
{
    static const wl_registry_listener listener = {&WaylandConnection::onGlobal,
                                                  &WaylandConnection::onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);

    const int fd = wl_display_get_fd(m_display);
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { flush(); });
}

WaylandConnection::~WaylandConnection()
{
    if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    if (m_keyboards)
        zwp_virtual_keyboard_manager_v1_destroy(m_keyboards);
    if (m_dataControl)
        zwlr_data_control_manager_v1_destroy(m_dataControl);
    if (m_extDataControl)
        ext_data_control_manager_v1_destroy(m_extDataControl);
    if (m_fakeInput)
        org_kde_kwin_fake_input_destroy(m_fakeInput);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

void WaylandConnection::markDead()
{
    if (m_dead)
        return;
    m_dead = true;
    qCWarning(lcWayland) << "lost the connection to the Wayland compositor";
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    emit disconnected();
}

void WaylandConnection::readEvents()
{
    if (!isAlive())
        return;
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            markDead();
            return;
        }
    }
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        markDead();
        return;
    }
    flush();
}

bool WaylandConnection::flush()
{
    if (!isAlive())
        return false;
    if (wl_display_flush(m_display) >= 0) {
        m_backlogged = false;
        m_writeNotifier->setEnabled(false);
        return true;
    }
    if (errno != EAGAIN) {
        markDead();
        return false;
    }
    // The socket is full: the rest goes out when the compositor has read some.
    if (!m_backlogged) {
        m_backlogged = true;
        m_backloggedSince = nowMs();
    }
    m_writeNotifier->setEnabled(true);
    return nowMs() - m_backloggedSince < backlogLimitMs;
}

bool WaylandConnection::roundtrip()
{
    if (!isAlive())
        return false;
    if (wl_display_roundtrip(m_display) < 0)
        markDead();
    return isAlive();
}

void WaylandConnection::onGlobal(void* data, wl_registry* registry, uint32_t name,
                                 const char* interface, uint32_t version)
{
    auto* self = static_cast<WaylandConnection*>(data);
    self->m_offered.insert(QByteArray(interface));
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat) {
        static const wl_seat_listener seatListener = {&WaylandConnection::onCapabilities,
                                                      &WaylandConnection::onSeatName};
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 5)));
        self->m_seatName = name;
        wl_seat_add_listener(self->m_seat, &seatListener, self);
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
               !self->m_keyboards) {
        self->m_keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
               !self->m_fakeInput && version >= 4) {
        // Version 4 brought keyboard keys.
        self->m_fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
               !self->m_dataControl) {
        self->m_dataControl = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface,
                             std::min<uint32_t>(version, 2)));
    } else if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0 &&
               !self->m_extDataControl) {
        self->m_extDataControl = static_cast<ext_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &ext_data_control_manager_v1_interface, 1));
    }
}

void WaylandConnection::onGlobalRemove(void*, wl_registry*, uint32_t) {}

void WaylandConnection::onSeatName(void*, wl_seat*, const char*) {}

void WaylandConnection::onCapabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    auto* self = static_cast<WaylandConnection*>(data);
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasKeyboard && !self->m_keyboard) {
        static const wl_keyboard_listener keyboardListener = {
            .keymap = &WaylandConnection::onKeymap,
            .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
            .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
            .key = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
            .modifiers = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t) {},
            .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
        };
        self->m_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->m_keyboard, &keyboardListener, self);
    } else if (!hasKeyboard && self->m_keyboard) {
        wl_keyboard_destroy(self->m_keyboard);
        self->m_keyboard = nullptr;
    }
}

void WaylandConnection::onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd,
                                 uint32_t size)
{
    auto* self = static_cast<WaylandConnection*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        ::close(fd);
        return;
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return;
    QByteArray text(static_cast<const char*>(map),
                    qsizetype(::strnlen(static_cast<const char*>(map), size)));
    ::munmap(map, size);
    // While we type, the seat's keyboard is our own virtual keyboard: its keymap is not the user's.
    if (text.contains(QByteArray("xkb_symbols \"") + ownKeymapName))
        return;
    if (!self->m_seatKeymap.isEmpty() && namesLayout(self->m_seatKeymap) && !namesLayout(text)) {
        qCDebug(lcWayland) << "a keymap that names no layout (another program's virtual keyboard) "
                              "is not taken for the user's";
        return;
    }
    if (text == self->m_seatKeymap)
        return;
    self->m_seatKeymap = text;
    emit self->seatKeymapChanged();
}

bool WaylandConnection::namesLayout(const QByteArray& keymapText)
{
    static const QRegularExpression name(QStringLiteral(R"(\bname\[group\d+\]\s*=\s*"[^"]+")"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(QString::fromUtf8(keymapText)).hasMatch();
}
