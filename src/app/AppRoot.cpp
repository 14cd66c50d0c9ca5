// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "AppRoot.h"

#include "KeyloomApp.h"
#include "hotkeys/HotKeyCenter.h"
#include "library/LaunchModes.h"
#include "library/Preferences.h"
#include "library/SnippetStore.h"
#include "picker/PickerController.h"
#include "settings/LoginItem.h"
#include "typing/TypingController.h"

AppRoot::AppRoot(std::unique_ptr<Preferences> defaults, PlatformBackends backends,
                 std::shared_ptr<LoginItem> loginItem)
    : m_backends(std::move(backends)), m_defaults(std::move(defaults))
{
    m_store = std::make_unique<SnippetStore>(*m_defaults);

    Preferences* domain = m_defaults.get();
    std::function<TypingSettings()> settings = [domain] { return TypingSettings::load(*domain); };
    TypingEnvironment environment = m_backends.typingEnvironment
                                        ? m_backends.typingEnvironment(settings)
                                        : TypingEnvironment::null();
    if (!environment.settings)
        environment.settings = settings;
    m_typing = std::make_unique<TypingController>(std::move(environment));
    if (m_backends.deliveryGuards)
        m_deliveryGuards = m_backends.deliveryGuards(*m_typing, *m_defaults);

    m_hotKeys = std::make_unique<HotKeyCenter>(m_backends.hotKeyBackend ? m_backends.hotKeyBackend()
                                                                        : nullptr);

    TypingController* typing = m_typing.get();
    m_picker = std::make_unique<PickerController>(
        m_backends.windowActivation ? m_backends.windowActivation() : nullptr,
        [typing](const Snippet& snippet, quint64 target) { typing->deliver(snippet, std::nullopt, target); },
        *m_store);

    m_app = std::make_unique<KeyloomApp>(*m_store, *m_typing, *m_defaults, std::move(loginItem));
    m_app->setPickerOpener([this] {
        if (!m_picker->panel())
            m_picker->show();
    });
    m_app->setHotKeyStatus([this] { return m_hotKeys->status(); });
    if (m_backends.startNotice) {
        if (const std::optional<QString> notice = m_backends.startNotice())
            m_app->showNotice(*notice);
    }
}

AppRoot::~AppRoot()
{
    // Undoes a delivery under way (Caps Lock, the borrowed clipboard) while the display is open.
    m_typing->shutDown();
    m_deliveryGuards.reset();
    if (m_backends.windDown)
        m_backends.windDown();
    m_app.reset();
    m_picker.reset();
    m_hotKeys.reset();
    m_typing.reset();
    m_store.reset();
    m_defaults.reset();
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
