// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <optional>

class Preferences;

enum class TypingMode { type, paste };

QString rawValue(TypingMode mode);
// Only exactly "type" or "paste" (case-sensitive) make a mode.
std::optional<TypingMode> typingModeFromRawValue(const QString& raw);

namespace TypingKeys {
inline constexpr const char* mode = "typingMode";
inline constexpr const char* speed = "typingSpeed";
inline constexpr const char* humanize = "humanize";
} // namespace TypingKeys

struct TypingSettings
{
    static constexpr double defaultSpeed = 25.0;
    static constexpr double minimumSpeed = 5.0;
    static constexpr double maximumSpeed = 120.0;

    TypingMode mode = TypingMode::type;
    double charactersPerSecond = defaultSpeed;
    bool humanize = true;

    // Never fails, never writes: what is missing or mistyped reads as its default, and the speed
    // is clamped to 5...120 (a non-finite speed reads as 25).
    static TypingSettings load(const Preferences& defaults);
    // A stored speed as delivery uses it: clamped to 5...120, 25 when not finite.
    static double clampedSpeed(double stored);

    friend bool operator==(const TypingSettings&, const TypingSettings&) = default;
};
