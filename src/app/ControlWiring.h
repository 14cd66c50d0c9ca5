// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "control/ControlServer.h"

#include <functional>

class AppRoot;

// What each command-line verb does in the running app: the store's list, the typing
// controller's deliveries (the usual replace rule: a new delivery stops the running one), the
// picker as its hot key toggles it, the windows, and quitting through `quit`.
ControlHandlers controlHandlers(AppRoot& root, std::function<void()> quit);
