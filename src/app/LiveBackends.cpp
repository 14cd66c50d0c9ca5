#include "LiveBackends.h"
#include "WaylandBackends.h"

#include "hotkeys/HotKeyCenter.h"
#include "hotkeys/x11/X11HotKeyBackend.h"
#include "picker/PickerController.h"
#include "picker/x11/X11WindowActivation.h"
#include "typing/TypingEnvironment.h"
#include "typing/x11/X11Access.h"
#include "typing/x11/X11TypingEnvironment.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

namespace {
// There is nothing to grant: when keystrokes cannot be sent, say why, without blocking anything.
void showAccessNotice(const QString& reason)
{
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
}
} // namespace

void installLiveBackends()
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return installWaylandBackends(&showAccessNotice);
    // Without an X display each shared instance falls back to its null backend: nothing is
    // typed or grabbed, and the windows still work.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;

    TypingEnvironment::setLiveProvider(&makeX11TypingEnvironment);
    HotKeyCenter::setBackendProvider(
        [] { return std::shared_ptr<HotKeyBackend>(X11HotKeyBackend::create()); });
    PickerController::setWindowActivationProvider(
        [] { return std::shared_ptr<WindowActivation>(X11WindowActivation::create()); });

    X11Access::setAccessNoticeHandler(&showAccessNotice);
}
