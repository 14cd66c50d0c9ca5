// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "AppRoot.h"

#include "ControlWiring.h"
#include "DesktopSession.h"
#include "KeyloomApp.h"
#include "SingleInstance.h"
#include "control/ControlServer.h"
#include "hotkeys/HotKeyCenter.h"
#include "library/LaunchModes.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "picker/PickerController.h"
#include "settings/LoginItem.h"
#include "typing/TypingController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <utility>

namespace {

// Every QCoreApplication::quit() reaches the application as a Quit event: this turns it into the
// root's quit, which ends the loop itself once everything is put back.
class QuitWatch final : public QObject
{
public:
    explicit QuitWatch(std::function<void()> quit) : m_quit(std::move(quit))
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        m_quit();
        return true;
    }

private:
    std::function<void()> m_quit;
};

} // namespace

AppRoot::AppRoot(std::unique_ptr<Preferences> defaults, std::unique_ptr<DesktopSession> session,
                 std::shared_ptr<LoginItem> loginItem, std::unique_ptr<SingleInstance> instance,
                 std::function<void()> exit)
    : m_instance(std::move(instance)), m_session(std::move(session)),
      m_defaults(std::move(defaults)),
      m_exit(exit ? std::move(exit) : [] { QCoreApplication::exit(0); }),
      m_quitWatch(std::make_unique<QuitWatch>([this] { quit(); }))
{
    m_store = std::make_unique<SnippetStore>(*m_defaults);

    Preferences* domain = m_defaults.get();
    std::function<TypingSettings()> settings = [domain] { return TypingSettings::load(*domain); };
    TypingEnvironment environment = m_session->typingEnvironment(settings);
    if (!environment.settings)
        environment.settings = settings;
    m_typing = std::make_unique<TypingController>(std::move(environment));
    m_session->attach(*m_typing, *m_defaults);

    m_hotKeys = std::make_unique<HotKeyCenter>(m_session->hotKeyBackend());

    TypingController* typing = m_typing.get();
    m_picker = std::make_unique<PickerController>(
        m_session->windowActivation(),
        [typing](const Snippet& snippet, quint64 target) {
            typing->deliver(snippet, std::nullopt, target);
        },
        *m_store);

    m_app = std::make_unique<KeyloomApp>(*m_store, *m_typing, *m_defaults, std::move(loginItem));
    m_app->setPickerOpener([this] {
        if (!m_picker->panel())
            m_picker->show();
    });
    m_app->setHotKeyStatus([this] { return m_hotKeys->status(); });
    if (const std::optional<QString> notice = m_session->startNotice())
        m_app->showNotice(*notice);

    m_control = std::make_unique<ControlServer>(controlHandlers(*this, [this] { quit(); }));
    if (m_instance && m_instance->server())
        m_control->listen(m_instance->server());
}

AppRoot::~AppRoot()
{
    // Nothing more comes in from the command line; its waiting deliveries hear "stopped".
    m_control.reset();
    m_quitWatch.reset();
    if (!m_woundDown) {
        // Undoes a delivery under way (Caps Lock, the borrowed clipboard) while the display is
        // open.
        m_typing->shutDown();
        m_session->windDownNow();
    }
    m_app.reset();
    m_picker.reset();
    m_hotKeys.reset();
    m_typing.reset();
    // After everything that used what it made.
    m_session.reset();
    m_store.reset();
    m_defaults.reset();
    // The next Keyloom may start once this one has put everything back.
    m_instance.reset();
}

std::vector<AppRoot::ChordBinding> AppRoot::chordTable()
{
    std::vector<ChordBinding> table;
    table.push_back(
        {HotKeyCenter::keyCodeSpace, HotKeyCenter::defaultModifiers, [this] { togglePicker(); }});
    for (int i = 0; i < int(HotKeyCenter::digitKeyCodes.size()); ++i)
        table.push_back({HotKeyCenter::digitKeyCodes[i], HotKeyCenter::defaultModifiers,
                         [this, i] { typeSnippet(i); }});
    return table;
}

void AppRoot::registerDefaultHotKeys()
{
    for (ChordBinding& binding : chordTable())
        m_hotKeys->registerHotKey(binding.keyCode, binding.modifiers, std::move(binding.action));
}

void AppRoot::typeSnippet(int position)
{
    const QList<Snippet>& snippets = m_store->snippets();
    if (position < 0 || position >= snippets.size())
        return;
    m_typing->deliver(Snippet(snippets.at(position)));
}

void AppRoot::togglePicker()
{
    if (m_picker->panel())
        m_picker->close();
    else
        m_picker->show();
}

void AppRoot::quit()
{
    if (std::exchange(m_quitting, true))
        return;
    // From the event loop: the caller (a command, a menu, a signal) finishes first.
    QTimer::singleShot(0, m_quitWatch.get(), [this] {
        m_typing->shutDown();
        auto finish = [this, once = std::make_shared<bool>(false)] {
            if (std::exchange(*once, true))
                return;
            m_woundDown = true;
            // One more turn first: the waits that shutDown() cut short end there, and their
            // deliveries with them, instead of holding their frames (and the environment's
            // objects) until the application object goes.
            QTimer::singleShot(0, m_quitWatch.get(), m_exit);
        };
        QTimer::singleShot(windDownLimitMs, m_quitWatch.get(), finish);
        m_session->windDown(finish);
    });
}

AppDelegate::Launch AppRoot::launch()
{
    TypingController* typing = m_typing.get();
    return AppDelegate::Launch{
        [] { return isUITesting(); },
        [] { return isRunningTests(); },
        [this] { registerDefaultHotKeys(); },
        [typing] { return typing->environment().isTrusted(); },
        [typing] { typing->environment().requestAccess(); },
    };
}
