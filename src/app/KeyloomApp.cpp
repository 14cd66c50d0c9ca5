#include "KeyloomApp.h"

#include "MenuContent.h"
#include "library/SnippetStore.h"
#include "manager/ContentView.h"
#include "picker/PickerController.h"
#include "settings/AppIcons.h"
#include "settings/SettingsView.h"
#include "typing/TypingController.h"
#include "ui/CommandKeys.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QString snippetsId = QStringLiteral("snippets");
const QString settingsId = QStringLiteral("settings");

QIcon trayImage()
{
    return AppIcons::keyboardIcon();
}
} // namespace

KeyloomApp::KeyloomApp(QObject* parent) : QObject(parent) {}

KeyloomApp::~KeyloomApp()
{
    delete m_snippets;
    delete m_settings;
    delete m_menu;
}

void KeyloomApp::start()
{
    m_menu = new QMenu;
    m_menuContent = new MenuContent(SnippetStore::shared(), TypingController::shared(),
                                    MenuContent::Actions{
                                        [] { return TypingEnvironment::live().isTrusted(); },
                                        [] { TypingEnvironment::live().requestAccess(); },
                                        [this](const QString& id) { openAppWindow(id); },
                                        [] { QApplication::quit(); },
                                        // Once the menu has closed and let go of the keyboard.
                                        [] {
                                            QTimer::singleShot(0, [] {
                                                PickerController::shared().show();
                                            });
                                        },
                                    },
                                    this);
    m_menuContent->attach(m_menu);

    m_tray = new QSystemTrayIcon(trayImage(), this);
    m_tray->setToolTip(tr("Keyloom"));
    m_tray->setContextMenu(m_menu);
    // A left click opens the same menu as a right click.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_tray->show();

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        openAppWindow(snippetsId);
}

QWidget* KeyloomApp::window(const QString& windowId) const
{
    if (windowId == snippetsId)
        return m_snippets;
    if (windowId == settingsId)
        return m_settings;
    return nullptr;
}

void KeyloomApp::openAppWindow(const QString& windowId)
{
    QPointer<QWidget>* slot = windowId == snippetsId   ? &m_snippets
                              : windowId == settingsId ? &m_settings
                                                       : nullptr;
    if (!slot)
        return;
    if (!*slot)
        *slot = makeWindow(windowId);
    QWidget* w = *slot;
    w->show();
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->raise();
    w->activateWindow();
}

QWidget* KeyloomApp::makeWindow(const QString& windowId)
{
    auto* w = new QWidget;
    w->setObjectName(windowId);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    w->setWindowIcon(AppIcons::appIcon());
    CommandKeys::installWindowCommands(w, {[this] { openAppWindow(settingsId); },
                                           [] { QApplication::quit(); }});
    if (windowId == snippetsId) {
        w->setWindowTitle(tr("Snippets"));
        auto* content = new ContentView(SnippetStore::shared());
        connect(content, &ContentView::settingsRequested, this,
                [this] { openAppWindow(settingsId); });
        connect(content, &ContentView::quitRequested, this, [] { QApplication::quit(); });
        layout->addWidget(content);
    } else {
        w->setWindowTitle(tr("Keyloom Settings"));
        layout->addWidget(new SettingsView);
        layout->setSizeConstraint(QLayout::SetFixedSize); // the content has a fixed size
    }
    return w;
}
