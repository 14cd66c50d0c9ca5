// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <unordered_map>

// When each spare key was last pressed, for receivers that cannot tell us they have caught up:
// a key may take other symbols once it has been quiet for `quiet`. A client can fall that far
// behind while it draws glyphs it has not shown before (xterm with CJK and emoji lost characters
// at 200 ms). Display-free.
class QuietKeys
{
public:
    using Clock = std::chrono::steady_clock;

    explicit QuietKeys(Clock::duration quiet = std::chrono::milliseconds(1000)) : m_quiet(quiet) {}

    void markUsed(unsigned keycode, Clock::time_point when) { m_lastUse[keycode] = when; }
    // Every key counts as never used again (the keymap went back, nothing is in flight).
    void forget() { m_lastUse.clear(); }

    // From when `keycode` may be rebound; the clock's epoch for a key never used.
    Clock::time_point quietAt(unsigned keycode) const
    {
        const auto it = m_lastUse.find(keycode);
        return it == m_lastUse.end() ? Clock::time_point{} : it->second + m_quiet;
    }
    bool isQuiet(unsigned keycode, Clock::time_point now) const { return now >= quietAt(keycode); }

    // Of `keycodes`, the one that has been quiet longest (never used ones first).
    std::optional<unsigned> leastRecent(std::span<const unsigned> keycodes) const
    {
        std::optional<unsigned> oldest;
        for (unsigned keycode : keycodes) {
            if (!oldest || quietAt(keycode) < quietAt(*oldest))
                oldest = keycode;
        }
        return oldest;
    }
    // Of `keycodes`, the earliest time one of them is quiet.
    std::optional<Clock::time_point> earliestQuiet(std::span<const unsigned> keycodes) const
    {
        const std::optional<unsigned> oldest = leastRecent(keycodes);
        if (!oldest)
            return std::nullopt;
        return quietAt(*oldest);
    }

private:
    Clock::duration m_quiet;
    std::unordered_map<unsigned, Clock::time_point> m_lastUse;
};
