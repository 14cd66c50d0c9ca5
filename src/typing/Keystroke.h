// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// One keystroke of a delivery, in the platform-neutral codes the typing engine speaks:
// virtual key codes 36 (Return), 48 (Tab), 9 (V) and the Command flag 0x100000.
// namedKey() (typing/core/NamedKeys.h) turns them into a keysym and modifiers for every poster.
struct Keystroke
{
    enum class Kind { unicode, key };

    static constexpr std::uint16_t returnKey = 36;
    static constexpr std::uint16_t tabKey = 48;
    static constexpr std::uint16_t vKey = 9;
    static constexpr std::uint16_t insertKey = 114; // Help/Insert
    static constexpr std::uint64_t shiftFlag = 0x20000;
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t optionFlag = 0x80000;
    static constexpr std::uint64_t commandFlag = 0x100000;

    Kind kind = Kind::unicode;
    QString text;              // unicode: exactly one user-perceived character
    std::uint16_t keyCode = 0; // key
    std::uint64_t flags = 0;   // key

    static Keystroke unicode(QString character)
    {
        return {Kind::unicode, std::move(character), 0, 0};
    }
    static Keystroke key(std::uint16_t code, std::uint64_t flags = 0)
    {
        return {Kind::key, {}, code, flags};
    }

    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Why a keystroke could not be sent, in words for the user; nullopt when it was sent.
using PostFailure = std::optional<QString>;

// Posts one keystroke (press, then release) to the focused window. What cannot be sent is
// reported, never skipped silently: the delivery then ends as failed with that reason.
class KeystrokePosting
{
public:
    virtual ~KeystrokePosting() = default;
    virtual PostFailure post(const Keystroke& keystroke) = 0;

    // Around the keystrokes of one type-mode delivery: `text` is everything it may type, so a
    // poster can ready its keyboard once (bind missing characters, release Caps Lock).
    // endTyping runs on every path out of the delivery: finished, stopped, replaced or the
    // application quitting (then synchronously, before the display connection closes).
    virtual PostFailure beginTyping(const QString& text)
    {
        Q_UNUSED(text);
        return std::nullopt;
    }
    virtual void endTyping() {}

    // After beginTyping: whether this poster can type `character` (one user-perceived character)
    // into the focused window now. A delivery pastes each run of characters it cannot type
    // through the clipboard in the middle of typing and puts the user's clipboard back at the
    // end (a mixed delivery), so a keyboard that reaches only its layout still loses nothing.
    virtual bool canType(const QString& character)
    {
        Q_UNUSED(character);
        return true;
    }

    // The application is going: put back at once whatever this poster changed on the keyboard
    // and keeps changed between deliveries (a keymap restored lazily), while the display is
    // still there.
    virtual void windDown() {}
    // Whether this poster found the keyboard as a killed run had left it, and put it back.
    virtual bool repairedLeftOver() const { return false; }
};
