// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "ControlWiring.h"

#include "AppRoot.h"
#include "KeyloomApp.h"
#include "Translations.h"
#include "library/SnippetStore.h"
#include "picker/PickerController.h"
#include "typing/TypingController.h"

#include <QApplication>

ControlHandlers controlHandlers(AppRoot& root, std::function<void()> quit)
{
    SnippetStore& store = root.store();
    TypingController& typing = root.typing();
    return ControlHandlers{
        [&store] { return store.snippets(); },
        [&store](const QList<Snippet>& added, std::function<void(bool)> saved) {
            store.setSnippets(store.snippets() + added);
            store.sync(std::move(saved));
        },
        ControlHandlers::deliverThrough(typing),
        [&typing] { typing.stop(); },
        [&root] { root.togglePicker(); },
        [&root](const QString& windowId) { root.app().openAppWindow(windowId); },
        std::move(quit),
        [](const QString& language) { return Translations::speak(QLocale(language)); },
        // What a delivery waits for while the tray menu or the picker has the keyboard.
        [&root] { return QApplication::activePopupWidget() || root.picker().panel(); },
        [&store](const QList<Snippet>& list) { return store.fits(list); },
    };
}
