/*
 * Defines the control log category, with messages below warning off by default.
 */
#include "ControlLog.h"

Q_LOGGING_CATEGORY(lcControl, "keyloom.control", QtWarningMsg)
