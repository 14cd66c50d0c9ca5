#include "hotkeys/HotKeyCenter.h"
#include "picker/PickerController.h"

void HotKeyCenter::registerDefaultHotKeys()
{
    registerHotKey(keyCodeSpace, defaultModifiers, [] {
        PickerController& picker = PickerController::shared();
        if (picker.panel())
            picker.close();
        else
            picker.show();
    });
    for (int i = 0; i < int(digitKeyCodes.size()); ++i)
        registerHotKey(digitKeyCodes[i], defaultModifiers, [i] { typeSnippet(i); });
}
