#include "KeyloomApp.h"

#include "MenuContent.h"
#include "library/SnippetStore.h"
#include "manager/ContentView.h"
#include "settings/AppIcons.h"
#include "settings/SettingsView.h"
#include "typing/TypingController.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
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

KeyloomApp::KeyloomApp(SnippetStore& store, TypingController& typing, Preferences& defaults,
                       std::shared_ptr<LoginItem> loginItem, QObject* parent)
    : QObject(parent), m_store(store), m_typing(typing), m_defaults(defaults),
      m_loginItem(std::move(loginItem))
{}

KeyloomApp::~KeyloomApp()
{
    delete m_snippets;
    delete m_settings;
    delete m_menu;
}

void KeyloomApp::start()
{
    if (m_started)
        return;
    m_started = true;

    TypingController* typing = &m_typing;
    m_menu = new QMenu;
    m_menuContent = new MenuContent(m_store, m_typing,
                                    MenuContent::Actions{
                                        [typing] { return typing->environment().isTrusted(); },
                                        [typing] { typing->environment().requestAccess(); },
                                        [this](const QString& id) { openAppWindow(id); },
                                        [] { QApplication::quit(); },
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

    // A delivery that failed says what could not be typed, without taking the keyboard.
    connect(&m_typing, &TypingController::deliveryEnded, this,
            [this](DeliveryHandle, DeliveryOutcome outcome, const QString& reason) {
                if (outcome == DeliveryOutcome::failed)
                    showDeliveryFailure(reason);
            });
}

void KeyloomApp::showDeliveryFailure(const QString& reason)
{
    const QString title = tr("Keyloom could not finish typing");
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(title, reason, QSystemTrayIcon::Warning, 8000);
        return;
    }
    if (!m_failureNotice) {
        m_failureNotice = new QMessageBox(QMessageBox::Warning, tr("Keyloom"), title);
        m_failureNotice->setAttribute(Qt::WA_DeleteOnClose);
        m_failureNotice->setWindowModality(Qt::NonModal);
        // Shown without taking the keyboard from the window the user types in.
        m_failureNotice->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_failureNotice->setInformativeText(reason);
    m_failureNotice->show();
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
    if (windowId == snippetsId) {
        w->setWindowTitle(tr("Snippets"));
        layout->addWidget(new ContentView(m_store));
    } else {
        w->setWindowTitle(tr("Keyloom Settings"));
        const TypingEnvironment& environment = m_typing.environment();
        layout->addWidget(new SettingsView(
            m_defaults,
            SettingsEnvironment{environment.isTrusted, environment.requestAccess, m_loginItem}));
        layout->setSizeConstraint(QLayout::SetFixedSize); // the content has a fixed size
    }
    return w;
}
