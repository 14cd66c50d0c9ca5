#pragma once

#include <QString>

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when that is unset or not an
// absolute path.
QString userConfigHome();
