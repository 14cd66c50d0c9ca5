#include "TypingLog.h"

Q_LOGGING_CATEGORY(lcTyping, "keyloom.typing", QtWarningMsg)
