// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "SpareKeyAllocator.h"

#include <QString>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The keysyms a delivery will need on spare keys, in the order it types them, and how far it has
// got: so keys are bound ahead of need, in batches, and a key needed soon is never taken.
// Display-free.
class Lookahead
{
public:
    using KeySym = SpareKeyAllocator::KeySym;
    // The keysyms `codePoint` needs on spare keys; none when the keyboard has it.
    using Missing = std::function<std::vector<KeySym>(char32_t codePoint)>;

    // Bind ahead when a missing keysym this close is unbound ...
    static constexpr std::size_t urgentHorizon = 32;
    // ... or, once a quarter of the spare keys may take new symbols, when one this close is.
    static constexpr std::size_t batchHorizon = 128;

    // The horizons, in missing keysyms ahead. A receiver that confirms its presses frees keys
    // within milliseconds, so waiting for a quarter of them to bind many at once pays; where a
    // key must stay quiet for a second first, binding as soon as the urgent horizon is reached
    // is what keeps keymap changes few.
    explicit Lookahead(std::size_t urgent = urgentHorizon, std::size_t batch = batchHorizon)
        : m_urgent(urgent), m_batch(std::max(batch, urgent))
    {}

    // A delivery of `text` starts. Line breaks and tabs go out as keys and need no spare key.
    void begin(const QString& text, const Missing& missing);
    // The delivery ended: nothing is ahead.
    void clear();

    // `codePoint` went out: when it is the next one of the text, what it needed is behind us.
    void advance(char32_t codePoint);

    // The missing keysyms still to type.
    std::span<const KeySym> rest() const;
    // `first` (needed now), then the rest.
    std::vector<KeySym> restAfter(std::vector<KeySym> first) const;

    // Whether a plan now would bind what is needed soon without a keymap change per character:
    // a keysym within the urgent horizon is unbound, or one within the batch horizon is and
    // enough keys may take it.
    bool wantsBinding(const SpareKeyAllocator& spare) const;

private:
    std::size_t m_urgent;
    std::size_t m_batch;
    std::vector<char32_t> m_codePoints;
    std::vector<std::uint8_t> m_missing; // how many keysyms each code point needs
    std::vector<KeySym> m_upcoming;
    std::size_t m_cursor = 0;
    std::size_t m_upcomingCursor = 0;
};
