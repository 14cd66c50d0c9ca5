#include "LiveBackends.h"

#include "hotkeys/x11/X11HotKeyBackend.h"
#include "picker/x11/X11WindowActivation.h"
#include "typing/x11/X11Connection.h"
#include "typing/x11/X11KeystrokePoster.h"
#include "typing/x11/X11TypingEnvironment.h"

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
    PlatformBackends backends;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return backends;

    auto poster = std::make_shared<std::weak_ptr<KeystrokePosting>>();
    backends.typingEnvironment = [poster](std::function<TypingSettings()> settings) {
        TypingEnvironment environment = makeX11TypingEnvironment(
            std::make_shared<X11Connection>(), std::move(settings), accessNotice());
        *poster = environment.poster;
        return environment;
    };
    backends.hotKeyBackend = [] {
        return std::shared_ptr<HotKeyBackend>(X11HotKeyBackend::create());
    };
    backends.windowActivation = [] {
        return std::shared_ptr<WindowActivation>(X11WindowActivation::create());
    };
    // A delivery cut off by quitting never reaches its end: put the keymap back here.
    backends.windDown = [poster] {
        const std::shared_ptr<KeystrokePosting> live = poster->lock();
        if (auto* x11 = dynamic_cast<X11KeystrokePoster*>(live.get()))
            x11->restoreKeymap();
    };
    return backends;
}
