#include "library/LibraryLog.h"

Q_LOGGING_CATEGORY(lcLibrary, "keyloom.library", QtCriticalMsg)
