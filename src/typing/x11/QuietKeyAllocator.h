// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

// Decides which keysyms an uploaded keymap lacks sit on which free keycodes (two levels each),
// for a receiver that cannot tell us it has caught up: rebinding waits for a quiet time instead.
// A keycode is rebound only when none of the keysyms needed next is on it and it has been idle
// for `quiet`: an X client translates a press with the keymap it holds when it gets to the
// event, so rebinding a key with presses still in flight would type the new symbol.
// Display-free; the poster applies the changes it returns in one keymap request.
class QuietKeyAllocator
{
public:
    using Clock = std::chrono::steady_clock;
    using KeySym = std::uint32_t;
    static constexpr int levels = 2;

    struct Slot
    {
        unsigned keycode = 0;
        int level = 0;
    };

    // A second of quiet: clients can fall that far behind while they draw glyphs they have not
    // shown before (xterm with CJK and emoji lost characters at 200 ms).
    explicit QuietKeyAllocator(std::vector<unsigned> keycodes = {},
                               Clock::duration quiet = std::chrono::milliseconds(1000));

    // Replaces the spare keycodes (after the keymap changed under us): every binding is forgotten.
    void reset(std::vector<unsigned> keycodes);
    const std::vector<unsigned>& keycodes() const { return m_keycodes; }
    std::size_t capacity() const { return m_keycodes.size() * levels; }

    std::optional<Slot> slotFor(KeySym keysym) const;
    // The keysyms bound to a keycode, 0 for an empty level.
    std::array<KeySym, levels> symbols(unsigned keycode) const;
    void markUsed(unsigned keycode, Clock::time_point when);

    // Binds the keysyms of `upcoming` (the missing keysyms still to type, in order, repeats
    // allowed) that are not bound yet, in order of need, on keycodes that may be rebound now.
    // With `releaseUnneeded`, keycodes holding nothing from `upcoming` are also emptied (a new
    // delivery puts the keymap back while it binds). Returns the keycodes whose binding changed.
    std::vector<unsigned> plan(std::span<const KeySym> upcoming, Clock::time_point now,
                               bool releaseUnneeded = false);

    // Empties every keycode; returns those that held something.
    std::vector<unsigned> releaseAll();

    // When `keysym` is not bound: the earliest time a keycode it could go to is idle long enough.
    std::optional<Clock::time_point> readyAt(KeySym keysym, std::span<const KeySym> upcoming) const;

    // Last resort when nothing may be rebound in time: empties the least recently used keycode
    // that holds nothing of `upcoming` and binds `keysym` to it. Returns that keycode.
    std::optional<unsigned> force(KeySym keysym, std::span<const KeySym> upcoming);

private:
    struct Key
    {
        std::array<KeySym, levels> syms{};
        Clock::time_point lastUsed{};
        bool used = false;
    };
    // The first `size` distinct keysyms of `upcoming`. With one per spare keycode, a keycode
    // holding none of them exists while any of them is unbound, so typing always progresses.
    std::vector<KeySym> window(std::span<const KeySym> upcoming, std::size_t size) const;
    bool holdsAny(const Key& key, const std::vector<KeySym>& wanted) const;
    void unbind(unsigned keycode);
    bool idle(const Key& key, Clock::time_point now) const;
    std::vector<unsigned> fill(const std::vector<KeySym>& wanted, Clock::time_point now,
                               std::vector<unsigned> changed);

    std::vector<unsigned> m_keycodes;
    Clock::duration m_quiet;
    std::unordered_map<unsigned, Key> m_keys;
    std::unordered_map<KeySym, Slot> m_slots;
};
