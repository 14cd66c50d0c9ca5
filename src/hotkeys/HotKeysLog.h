#pragma once

#include <QLoggingCategory>

// "keyloom.hotkeys", silent below warnings by default.
Q_DECLARE_LOGGING_CATEGORY(lcHotKeys)
