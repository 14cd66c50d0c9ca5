// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "LayoutKeys.h"

#include <QList>

namespace {
// evdev numbers keys from 0; XKB from 8.
constexpr std::uint32_t evdevOffset = 8;
} // namespace

std::unique_ptr<LayoutKeys> LayoutKeys::fromText(const QByteArray& text, std::uint32_t layout)
{
    auto index = LayoutIndex::fromText(text, LayoutIndex::Reach{layout, 8, anyKeycode});
    if (!index)
        return nullptr;
    return std::unique_ptr<LayoutKeys>(new LayoutKeys(std::move(index)));
}

std::optional<LayoutKeys::Chord> LayoutKeys::chordFor(const LayoutIndex::Place& place,
                                                      std::uint32_t extra) const
{
    Chord chord{place.keycode - evdevOffset, {}};
    for (unsigned key : place.modifierKeys)
        chord.modifiers.push_back(key - evdevOffset);
    extra &= ~place.modifiers;
    for (std::uint32_t bit = 1; bit != 0 && bit <= extra; bit <<= 1) {
        if (!(extra & bit))
            continue;
        const std::optional<unsigned> key = m_index->modifierKey(bit);
        if (!key)
            return std::nullopt;
        chord.modifiers.push_back(*key - evdevOffset);
    }
    return chord;
}

std::optional<LayoutKeys::Chord> LayoutKeys::forCodePoint(char32_t codePoint) const
{
    if (const auto place = m_index->forCodePoint(codePoint))
        return chordFor(*place, 0);
    return std::nullopt;
}

bool LayoutKeys::canType(const QString& character) const
{
    if (character == QLatin1String("\n") || character == QLatin1String("\r\n") ||
        character == QLatin1String("\r") || character == QLatin1String("\t"))
        return true;
    const QList<uint> codePoints = character.toUcs4();
    if (codePoints.isEmpty())
        return false;
    for (uint codePoint : codePoints) {
        if (!forCodePoint(char32_t(codePoint)))
            return false;
    }
    return true;
}

std::optional<LayoutKeys::Chord> LayoutKeys::forShortcut(KeySym keysym,
                                                         std::uint32_t modifierMask) const
{
    if (const auto place = m_index->shortcutKey(keysym))
        return chordFor(*place, modifierMask);
    return std::nullopt;
}
