// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/TypingSettings.h"

#include "library/Preferences.h"

#include <algorithm>
#include <cmath>

QString rawValue(TypingMode mode)
{
    switch (mode) {
    case TypingMode::paste:
        return QStringLiteral("paste");
    case TypingMode::type:
        break;
    }
    return QStringLiteral("type");
}

std::optional<TypingMode> typingModeFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("type"))
        return TypingMode::type;
    if (raw == QLatin1String("paste"))
        return TypingMode::paste;
    return std::nullopt;
}

double TypingSettings::clampedSpeed(double stored)
{
    if (!std::isfinite(stored))
        return defaultSpeed;
    return std::clamp(stored, minimumSpeed, maximumSpeed);
}

TypingSettings TypingSettings::load(const Preferences& defaults)
{
    TypingSettings settings;
    const std::optional<QString> mode = defaults.string(QString::fromLatin1(TypingKeys::mode));
    settings.mode = mode == QLatin1String("paste") ? TypingMode::paste : TypingMode::type;

    const std::optional<double> speed = defaults.number(QString::fromLatin1(TypingKeys::speed));
    if (speed)
        settings.charactersPerSecond = clampedSpeed(*speed);

    settings.humanize = defaults.boolean(QString::fromLatin1(TypingKeys::humanize)).value_or(true);
    return settings;
}
