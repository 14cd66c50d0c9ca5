// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KeyloomApp.h"

#include "MenuContent.h"
#include "StorageWarning.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "manager/ContentView.h"
#include "settings/AppIcons.h"
#include "settings/SettingsView.h"
#include "typing/TypingController.h"
#include "ui/AccessibleRoles.h"
#include "ui/CommandKeys.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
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

// The room a window has on the primary screen, less an allowance for the title bar and borders
// the window manager adds.
QSize roomOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - QSize(16, 48);
}

// Where a window's size and place are kept between runs.
QString geometryKey(const QString& windowId)
{
    return windowId + QStringLiteral("WindowGeometry");
}
} // namespace

KeyloomApp::KeyloomApp(SnippetStore& store, TypingController& typing, Preferences& defaults,
                       std::shared_ptr<LoginItem> loginItem, QObject* parent)
    : QObject(parent), m_store(store), m_typing(typing), m_defaults(defaults),
      m_loginItem(std::move(loginItem))
{}

KeyloomApp::~KeyloomApp()
{
    for (QWidget* w : {m_snippets.data(), m_settings.data()}) {
        if (w && w->isVisible()) {
            saveGeometry(w);
            w->removeEventFilter(this); // no second save from the hide that deletion brings
        }
    }
    delete m_snippets;
    delete m_settings;
    delete m_menu;
}

void KeyloomApp::start(bool openSnippetsWithoutTray)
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
                                        // Once the menu has closed and let go of the keyboard.
                                        [this] {
                                            QTimer::singleShot(0, this, [this] {
                                                if (m_openPicker)
                                                    m_openPicker();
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

    // Storage problems are shown once as a tray message and in the windows; pending saves are
    // written before a delivery starts.
    Preferences& defaults = m_store.defaults();
    connect(&defaults, &Preferences::storageProblem, this, [this](const QString& message) {
        if (!message.isEmpty())
            m_tray->showMessage(tr("Keyloom"), message, QSystemTrayIcon::Warning);
    });
    if (!defaults.problem().isEmpty())
        m_tray->showMessage(tr("Keyloom"), defaults.problem(), QSystemTrayIcon::Warning);
    for (const QString& notice : std::exchange(m_pendingNotices, {}))
        showNotice(notice);
    connect(&m_typing, &TypingController::isTypingChanged, this, [this](bool typing) {
        if (typing)
            m_store.sync();
    });
    // A delivery that waits for the keyboard more than a moment says so in the tray's tooltip
    // (a held key, an open menu); the short waits between keystrokes do not flicker it.
    auto* waitShown = new QTimer(this);
    waitShown->setSingleShot(true);
    waitShown->setInterval(300);
    connect(waitShown, &QTimer::timeout, this, [this] {
        m_tray->setToolTip(tr("Keyloom is waiting to type: a key is held down or a menu is open"));
    });
    connect(&m_typing, &TypingController::waitingChanged, this, [this, waitShown](bool waiting) {
        if (waiting) {
            if (!waitShown->isActive())
                waitShown->start();
            return;
        }
        waitShown->stop();
        m_tray->setToolTip(tr("Keyloom"));
    });
    connect(&m_typing, &TypingController::isTypingChanged, this, [this, waitShown](bool typing) {
        if (!typing) {
            waitShown->stop();
            m_tray->setToolTip(tr("Keyloom"));
        }
    });

    if (openSnippetsWithoutTray && !QSystemTrayIcon::isSystemTrayAvailable())
        openAppWindow(snippetsId);

    // A delivery that failed, or stopped for a reason other than the user's stop, says why,
    // without taking the keyboard.
    connect(&m_typing, &TypingController::deliveryEnded, this,
            [this](DeliveryHandle, DeliveryOutcome outcome, const QString& reason) {
                if (outcome != DeliveryOutcome::finished && !reason.isEmpty())
                    showDeliveryFailure(reason);
            });
}

void KeyloomApp::showNotice(const QString& text)
{
    if (!m_tray) {
        m_pendingNotices << text;
        return;
    }
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(tr("Keyloom"), text, QSystemTrayIcon::Information, 8000);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, tr("Keyloom"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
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

bool KeyloomApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && (watched == m_snippets || watched == m_settings)) {
        saveGeometry(static_cast<QWidget*>(watched));
        m_store.sync();
    }
    return QObject::eventFilter(watched, event);
}

void KeyloomApp::saveGeometry(QWidget* window)
{
    m_defaults.setData(geometryKey(window->objectName()), window->saveGeometry());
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
    layout->addWidget(new StorageWarning(m_store.defaults()));
    w->installEventFilter(this); // a hidden window's edits are saved at once
    if (windowId == snippetsId) {
        w->setWindowTitle(tr("Snippets"));
        auto* content = new ContentView(m_store);
        connect(content, &ContentView::settingsRequested, this,
                [this] { openAppWindow(settingsId); });
        connect(content, &ContentView::quitRequested, this, [] { QApplication::quit(); });
        layout->addWidget(content);
    } else {
        w->setWindowTitle(tr("Keyloom Settings"));
        const TypingEnvironment& environment = m_typing.environment();
        auto* view = new SettingsView(m_defaults, SettingsEnvironment{environment.isTrusted,
                                                                      environment.requestAccess,
                                                                      m_loginItem, m_hotKeyStatus});
        // The content has a fixed size. Where the screen is lower than that (a large scale on a
        // small screen), the window is as high as the screen and the content scrolls.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("settingsScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus); // the keyboard goes to the controls (Mode first)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(view);
        const int room = roomOnScreen().height();
        const bool fits = view->height() <= room;
        scroll->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        const int bar =
            fits ? 0 : scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        scroll->setFixedWidth(view->width() + bar);
        scroll->setMinimumHeight(fits ? view->height() : std::min(view->height(), room / 2));
        scroll->setMaximumHeight(view->height());
        layout->addWidget(scroll);
        w->resize(view->width() + bar, std::min(view->height(), room));
    }
    AccessibleRoles::setRole(w, windowId == snippetsId ? QAccessible::Window : QAccessible::Dialog);
    w->setAccessibleName(w->windowTitle());
    // Where the user left it; Qt moves it onto a screen if that one is gone. The first time
    // Snippets takes the size it asks for, as far as the screen has room (Qt would stop at
    // two thirds of the screen, too small for the editor at a large scale).
    if (const std::optional<QByteArray> geometry = m_defaults.data(geometryKey(windowId)))
        w->restoreGeometry(*geometry);
    else if (windowId == snippetsId)
        w->resize(w->sizeHint().boundedTo(roomOnScreen()).expandedTo(w->minimumSizeHint()));
    return w;
}
