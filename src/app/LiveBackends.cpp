#include "LiveBackends.h"

#include "hotkeys/HotKeyCenter.h"
#include "hotkeys/x11/X11HotKeyBackend.h"
#include "picker/PickerController.h"
#include "picker/x11/X11WindowActivation.h"
#include "typing/TypingEnvironment.h"
#include "typing/TypingController.h"
#include "typing/x11/EscapeStopper.h"
#include "typing/x11/X11Access.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

void installLiveBackends()
{
    // Without an X display each shared instance falls back to its null backend: nothing is
    // typed or grabbed, and the windows still work.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;

    // Deliveries pause while the tray menu or one of our windows holds the keyboard.
    TypingEnvironment::setLiveProvider([] {
        return makeX11TypingEnvironment(
            [] { return QApplication::activePopupWidget() || QApplication::activeWindow(); });
    });
    HotKeyCenter::setBackendProvider(
        [] { return std::shared_ptr<HotKeyBackend>(X11HotKeyBackend::create()); });
    PickerController::setWindowActivationProvider(
        [] { return std::shared_ptr<WindowActivation>(X11WindowActivation::create()); });

    // Escape stops a running delivery; it is grabbed only while one runs.
    TypingController& typing = TypingController::shared();
    auto escape = std::make_shared<EscapeStopper>([&typing] { typing.stop(); });
    auto* owner = new QObject(qApp); // the connection, and so the stopper, go with the app
    QObject::connect(&typing, &TypingController::isTypingChanged, owner,
                     [escape](bool typing) { escape->setActive(typing); });

    // There is nothing to grant on X11: when keystrokes cannot be sent, say why, without
    // blocking anything.
    X11Access::setAccessNoticeHandler([](const QString& reason) {
        static QPointer<QMessageBox> notice;
        if (!notice) {
            notice = new QMessageBox(QMessageBox::Warning, QObject::tr("Keyloom"),
                                     QObject::tr("Keyloom cannot send keystrokes."));
            notice->setAttribute(Qt::WA_DeleteOnClose);
            notice->setWindowModality(Qt::NonModal);
        }
        notice->setInformativeText(reason);
        notice->show();
        notice->raise();
        notice->activateWindow();
    });
}
