#pragma once

#include "SpareKeyAllocator.h"
#include "typing/Keystroke.h"

#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

class PacedSleep;
class X11Connection;
struct _XkbDesc;

// Posts keystrokes to the focused window through XTEST.
//
// A character is typed code point by code point as keysyms: found on the active layout group,
// a keysym is pressed on its keycode with just the modifiers its level needs; missing there, it
// is bound to a spare keycode (SpareKeyAllocator) in as few keymap changes as possible, and the
// keymap is put back about a second after the last delivery, at the next delivery and at exit.
// Caps Lock is released for a delivery and locked again afterwards. Keys the user holds are
// never released. Main thread only; without an X display, XTEST or XKB every call does nothing.
class X11KeystrokePoster : public KeystrokePosting
{
public:
    X11KeystrokePoster(std::shared_ptr<X11Connection> connection,
                       std::shared_ptr<PacedSleep> pacing = nullptr);
    ~X11KeystrokePoster() override;

    PostFailure post(const Keystroke& keystroke) override;
    PostFailure beginTyping(const QString& text) override;
    void endTyping() override;

    // Puts back every keycode bound for deliveries (also runs on its own after a quiet second).
    void restoreKeymap();
    // Spare keycodes holding a binding of ours now (for tests and diagnostics).
    std::size_t boundKeycodeCount() const;

    static constexpr int restoreDelayMs = 1000;

private:
    struct Choice
    {
        unsigned keycode = 0;
        int level = 0;
    };
    struct Pristine
    {
        unsigned char ktIndex[4]{};
        unsigned char groupInfo = 0;
        unsigned char width = 0;
    };

    bool ready() const;
    bool loadKeymap();
    void buildIndex(int group);
    std::optional<Choice> find(std::uint32_t codePointOrZero, unsigned long keysym, int group);
    int effectiveGroup(unsigned keycode, int group) const;
    unsigned modifiersFor(unsigned keycode, int group, int level, unsigned active) const;
    void pressKeycode(unsigned keycode, unsigned modifiers, unsigned held);
    bool typeKeysym(std::uint32_t codePoint, unsigned long keysym, unsigned extraModifiers);
    void bindSpare(unsigned long keysym);
    void applyBindings(const std::vector<unsigned>& keycodes);
    void prefetch();
    void setCapsLock(bool locked);
    bool capsLocked() const;

    std::shared_ptr<X11Connection> m_x11;
    std::shared_ptr<PacedSleep> m_pacing;
    _XkbDesc* m_xkb = nullptr;
    SpareKeyAllocator m_spare;
    std::unordered_map<unsigned, Pristine> m_pristine;
    std::unordered_map<unsigned, unsigned> m_modifierKey; // real modifier bit -> keycode
    int m_indexGroup = -1;
    std::unordered_map<std::uint32_t, Choice> m_byCodePoint;
    std::unordered_map<unsigned long, Choice> m_byKeysym;

    // The delivery under way: its code points in order, and the keysyms among them that the
    // keymap lacks, so bindings can be made ahead of need.
    bool m_typing = false;
    int m_depth = 0; // a replaced delivery may end after its successor began
    bool m_relockCaps = false;
    std::vector<std::uint32_t> m_codePoints;
    std::vector<bool> m_missing;
    std::vector<SpareKeyAllocator::KeySym> m_upcoming;
    std::size_t m_cursor = 0;
    std::size_t m_upcomingCursor = 0;

    QTimer m_restoreTimer;
};
