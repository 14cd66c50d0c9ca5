// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LiveBackends.h"

#include "WaylandBackends.h"

#include "hotkeys/x11/X11HotKeyBackend.h"
#include "picker/x11/X11WindowActivation.h"
#include "library/Preferences.h"
#include "picker/PickerPanel.h"
#include "typing/TypingController.h"
#include "typing/x11/EscapeStopper.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11KeystrokePoster.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

// There is nothing to grant on X11: when keystrokes cannot be sent, say why, without blocking
// anything. One notice at a time; a later request updates it.
X11Access::Notice accessNotice()
{
    auto notice = std::make_shared<QPointer<QMessageBox>>();
    return [notice](const QString& reason) {
        QPointer<QMessageBox>& box = *notice;
        if (!box) {
            box = new QMessageBox(QMessageBox::Warning, QObject::tr("Keyloom"),
                                  QObject::tr("Keyloom cannot send keystrokes."));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
        }
        box->setInformativeText(reason);
        box->show();
        box->raise();
        box->activateWindow();
    };
}

} // namespace

PlatformBackends liveBackends()
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return waylandBackends(accessNotice());
    PlatformBackends backends;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return backends;

    auto poster = std::make_shared<std::weak_ptr<KeystrokePosting>>();
    // The user's paste chords, read from the preferences once the root hands them over.
    auto chords = std::make_shared<std::function<QJsonValue()>>();
    backends.typingEnvironment = [poster, chords](std::function<TypingSettings()> settings) {
        // Keystrokes wait while the tray menu or the picker has the keyboard (they are closing
        // and hand it back). The Snippets and Settings windows are typed into like any other.
        TypingEnvironment environment = makeX11TypingEnvironment(
            std::make_shared<X11Connection>(), std::move(settings), accessNotice(),
            [] {
                return QApplication::activePopupWidget() ||
                       qobject_cast<PickerPanel*>(QApplication::activeWindow());
            },
            [chords] { return *chords ? (*chords)() : QJsonValue(); });
        *poster = environment.poster;
        return environment;
    };
    backends.hotKeyBackend = [] {
        return std::shared_ptr<HotKeyBackend>(X11HotKeyBackend::create());
    };
    backends.windowActivation = [] {
        return std::shared_ptr<WindowActivation>(X11WindowActivation::create());
    };
    backends.startNotice = [poster]() -> std::optional<QString> {
        const std::shared_ptr<KeystrokePosting> live = poster->lock();
        const auto* x11 = dynamic_cast<X11KeystrokePoster*>(live.get());
        if (!x11 || !x11->repairedLeftOver())
            return std::nullopt;
        return QObject::tr("Keyloom ended unexpectedly last time and left the keyboard changed; "
                           "the keys and Caps Lock are as they were again.");
    };
    // A delivery cut off by quitting never reaches its end: put the keymap back here.
    backends.windDown = [poster] {
        const std::shared_ptr<KeystrokePosting> live = poster->lock();
        if (auto* x11 = dynamic_cast<X11KeystrokePoster*>(live.get()))
            x11->restoreKeymapNow();
    };
    // Escape stops a running delivery; it is grabbed only while one runs.
    backends.deliveryGuards = [chords](TypingController& typing,
                                       Preferences& defaults) -> std::shared_ptr<void> {
        *chords = [&defaults] { return defaults.object(QStringLiteral("pasteChords")); };
        auto escape = std::make_shared<EscapeStopper>([&typing] { typing.stop(); });
        auto* owner = new QObject; // deleting it drops the connection and with it the stopper
        QObject::connect(&typing, &TypingController::isTypingChanged, owner,
                         [escape](bool typing) { escape->setActive(typing); });
        return std::shared_ptr<QObject>(owner, [chords](QObject* o) {
            *chords = nullptr;
            delete o;
        });
    };
    return backends;
}
