#include "ControlWiring.h"

#include "KeyloomApp.h"
#include "library/SnippetStore.h"
#include "picker/PickerController.h"
#include "typing/TypingController.h"

ControlHandlers controlHandlers(SnippetStore& store, TypingController& typing,
                                PickerController& picker, KeyloomApp& app,
                                std::function<void()> quit)
{
    return ControlHandlers{
        [&store] { return store.snippets(); },
        [&store](const QList<Snippet>& added) { store.setSnippets(store.snippets() + added); },
        ControlHandlers::deliverThrough(typing),
        [&typing] { typing.stop(); },
        [&picker] {
            if (picker.panel())
                picker.close();
            else
                picker.show();
        },
        [&app](const QString& windowId) { app.openAppWindow(windowId); },
        std::move(quit),
    };
}
