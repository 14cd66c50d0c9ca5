// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11Session.h"

#include "AccessNotice.h"

#include "hotkeys/x11/X11HotKeyBackend.h"
#include "library/Preferences.h"
#include "picker/PickerPanel.h"
#include "picker/x11/X11WindowActivation.h"
#include "typing/TypingController.h"
#include "typing/x11/EscapeStopper.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QApplication>

X11Session::X11Session() = default;

X11Session::~X11Session() = default;

TypingEnvironment X11Session::typingEnvironment(std::function<TypingSettings()> settings)
{
    // Keystrokes wait while the tray menu or the picker has the keyboard (they are closing and
    // hand it back). The Snippets and Settings windows are typed into like any other.
    TypingEnvironment environment = makeX11TypingEnvironment(
        std::make_shared<X11Connection>(), std::move(settings), accessNotice(),
        [] {
            return QApplication::activePopupWidget() ||
                   qobject_cast<PickerPanel*>(QApplication::activeWindow());
        },
        [this] {
            return m_defaults ? m_defaults->object(QStringLiteral("pasteChords")) : QJsonValue();
        });
    m_poster = environment.poster;
    return environment;
}

std::shared_ptr<HotKeyBackend> X11Session::hotKeyBackend()
{
    m_hotKeys = X11HotKeyBackend::create();
    return m_hotKeys;
}

std::shared_ptr<WindowActivation> X11Session::windowActivation()
{
    return X11WindowActivation::create();
}

void X11Session::attach(TypingController& typing, Preferences& defaults)
{
    m_defaults = &defaults;
    // Escape stops a running delivery; it is grabbed only while one runs.
    m_escape = std::make_unique<EscapeStopper>([&typing] { typing.stop(); });
    m_typingWatch = QObject::connect(&typing, &TypingController::isTypingChanged,
                                     [escape = m_escape.get()](bool on) { escape->setActive(on); });
}

std::optional<QString> X11Session::startNotice()
{
    if (!m_poster || !m_poster->repairedLeftOver())
        return std::nullopt;
    return QObject::tr("Keyloom ended unexpectedly last time and left the keyboard changed; "
                       "the keys and Caps Lock are as they were again.");
}

void X11Session::windDownNow()
{
    // A delivery cut off by quitting never reaches its end: put the keymap back here.
    if (m_poster)
        m_poster->windDown();
    QObject::disconnect(m_typingWatch);
    m_escape.reset();
    m_defaults = nullptr;
}
