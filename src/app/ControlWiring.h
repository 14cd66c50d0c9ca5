#pragma once

#include "control/ControlServer.h"

#include <functional>

class KeyloomApp;
class PickerController;
class SnippetStore;
class TypingController;

// What each command-line verb does in the running app: the store's list, the typing
// controller's deliveries (the usual replace rule: a new delivery stops the running one), the
// picker as its hot key toggles it, the windows, and quitting through `quit`.
ControlHandlers controlHandlers(SnippetStore& store, TypingController& typing,
                                PickerController& picker, KeyloomApp& app,
                                std::function<void()> quit);
