#include "X11KeystrokePoster.h"

#include "PacedSleep.h"
#include "X11Connection.h"
#include "typing/TypingLog.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <set>

namespace {
using Clock = SpareKeyAllocator::Clock;

constexpr unsigned realModifiers[] = {ShiftMask, ControlMask, Mod1Mask, Mod2Mask,
                                      Mod3Mask,  Mod4Mask,    Mod5Mask};

// Latin-1 keysyms equal their code points; every other character has a Unicode keysym.
unsigned long keysymFor(char32_t codePoint)
{
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return codePoint;
    return 0x01000000UL + codePoint;
}

bool isPrintable(std::uint32_t codePoint)
{
    return codePoint >= 0x20 && codePoint != 0x7f && !(codePoint >= 0x80 && codePoint < 0xa0);
}

// Keys that only set a modifier while held: safe to press for a level, unlike locks.
QString notReadyReason(const X11Connection& connection)
{
    if (!connection.display())
        return QCoreApplication::translate("Keyloom", "There is no X display to type into.");
    return QCoreApplication::translate("Keyloom",
                                       "The X server cannot take synthetic keystrokes (XTEST).");
}

QString cannotType(const QString& character)
{
    return QCoreApplication::translate("Keyloom",
                                       "“%1” could not be typed: no free key to bind it to.")
        .arg(character);
}

bool isModifierKeysym(unsigned long keysym)
{
    switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
    case XK_ISO_Level3_Shift:
    case XK_ISO_Level5_Shift:
        return true;
    default:
        return false;
    }
}

int levelOf(const XkbKeyTypeRec& type, unsigned modifiers)
{
    modifiers &= type.mods.mask;
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        if (entry.active && entry.mods.mask == modifiers)
            return entry.level;
    }
    return 0;
}

} // namespace

X11KeystrokePoster::X11KeystrokePoster(std::shared_ptr<X11Connection> connection,
                                       std::shared_ptr<PacedSleep> pacing)
    : m_x11(std::move(connection)), m_pacing(std::move(pacing))
{
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(restoreDelayMs);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, [this] {
        if (!m_typing)
            restoreKeymap();
    });
}

X11KeystrokePoster::~X11KeystrokePoster()
{
    // Qt's connection is gone once the application object is; our own stays open.
    if (m_x11->isOwnConnection() || QCoreApplication::instance())
        restoreKeymap();
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
}

bool X11KeystrokePoster::ready() const
{
    return m_x11->display() && m_x11->hasXTest() && m_x11->hasXkb();
}

std::size_t X11KeystrokePoster::boundKeycodeCount() const
{
    std::size_t count = 0;
    for (unsigned keycode : m_spare.keycodes())
        count += m_spare.symbols(keycode) != std::array<SpareKeyAllocator::KeySym, 2>{};
    return count;
}

bool X11KeystrokePoster::loadKeymap()
{
    Display* display = m_x11->display();
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_indexGroup = -1;
    m_xkb =
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    m_x11->drainEvents();
    if (!m_xkb || !m_xkb->map) {
        qCWarning(lcTyping) << "cannot read the keymap";
        return false;
    }

    m_modifierKey.clear();
    for (unsigned keycode = m_xkb->min_key_code; keycode <= m_xkb->max_key_code; ++keycode) {
        const unsigned modifiers = m_xkb->map->modmap[keycode];
        if (!modifiers || XkbKeyNumGroups(m_xkb, keycode) == 0)
            continue;
        if (!isModifierKeysym(XkbKeySymEntry(m_xkb, keycode, 0, 0)))
            continue;
        for (unsigned bit : realModifiers) {
            if ((modifiers & bit) && !m_modifierKey.contains(bit))
                m_modifierKey[bit] = keycode;
        }
    }

    // Our bindings survive only if the keymap was not replaced meanwhile (setxkbmap, a layout
    // switcher): then every spare keycode still holds what we put there.
    bool intact = true;
    for (unsigned keycode : m_spare.keycodes()) {
        const auto symbols = m_spare.symbols(keycode);
        const int width = symbols[1] ? 2 : symbols[0] ? 1 : 0;
        if (width == 0) {
            intact = intact && XkbKeyNumGroups(m_xkb, keycode) == 0;
            continue;
        }
        bool same =
            XkbKeyNumGroups(m_xkb, keycode) == 1 && XkbKeyGroupWidth(m_xkb, keycode, 0) == width;
        for (int level = 0; same && level < width; ++level)
            same = XkbKeySymEntry(m_xkb, keycode, level, 0) == symbols[level];
        intact = intact && same;
    }
    std::vector<unsigned> empty;
    for (unsigned keycode = m_xkb->min_key_code; keycode <= m_xkb->max_key_code; ++keycode) {
        if (keycode == 8 || XkbKeyNumGroups(m_xkb, keycode) != 0)
            continue;
        empty.push_back(keycode);
        Pristine& pristine = m_pristine[keycode];
        const XkbSymMapRec& map = m_xkb->map->key_sym_map[keycode];
        std::copy(std::begin(map.kt_index), std::end(map.kt_index), pristine.ktIndex);
        pristine.groupInfo = map.group_info;
        pristine.width = map.width;
    }
    if (!intact || m_spare.keycodes().empty()) {
        if (!m_spare.keycodes().empty())
            qCInfo(lcTyping) << "keymap replaced; spare keycodes found anew";
        m_spare.reset(std::move(empty));
    }
    return true;
}

int X11KeystrokePoster::effectiveGroup(unsigned keycode, int group) const
{
    const int groups = XkbKeyNumGroups(m_xkb, keycode);
    if (groups <= 0 || group < groups)
        return std::max(group, 0);
    const unsigned char info = XkbKeyGroupInfo(m_xkb, keycode);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
        return groups - 1;
    case XkbRedirectIntoRange: {
        const int target = XkbOutOfRangeGroupNumber(info);
        return target < groups ? target : 0;
    }
    default:
        return group % groups;
    }
}

// The modifiers to hold so that `keycode` produces `level` in `group`, given the modifiers
// already `active` (held or locked); ~0u when no combination reaches it.
unsigned X11KeystrokePoster::modifiersFor(unsigned keycode, int group, int level,
                                          unsigned active) const
{
    const XkbKeyTypeRec* type = XkbKeyKeyType(m_xkb, keycode, group);
    if (!type)
        return level == 0 ? 0 : ~0u;
    if (levelOf(*type, active) == level)
        return 0;
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        if (!entry.active || entry.level != level)
            continue;
        const unsigned candidate = entry.mods.mask & ~active;
        if (levelOf(*type, candidate | active) != level)
            continue;
        const bool pressable =
            std::all_of(std::begin(realModifiers), std::end(realModifiers), [&](unsigned bit) {
                return !(candidate & bit) || m_modifierKey.contains(bit);
            });
        if (pressable)
            return candidate;
    }
    return ~0u;
}

void X11KeystrokePoster::buildIndex(int group)
{
    m_byCodePoint.clear();
    m_byKeysym.clear();
    m_indexGroup = group;
    const auto& spare = m_spare.keycodes();
    for (unsigned keycode = m_xkb->min_key_code; keycode <= m_xkb->max_key_code; ++keycode) {
        if (XkbKeyNumGroups(m_xkb, keycode) == 0 ||
            std::find(spare.begin(), spare.end(), keycode) != spare.end())
            continue;
        const int keyGroup = effectiveGroup(keycode, group);
        const XkbKeyTypeRec* type = XkbKeyKeyType(m_xkb, keycode, keyGroup);
        const int width = XkbKeyGroupWidth(m_xkb, keycode, keyGroup);
        for (int level = 0; level < width; ++level) {
            const unsigned long keysym = XkbKeySymEntry(m_xkb, keycode, level, keyGroup);
            if (keysym == NoSymbol || (keysym >= XK_KP_Space && keysym <= XK_KP_9))
                continue; // keypad keys depend on Num Lock and read as keypad input
            if (!type || modifiersFor(keycode, keyGroup, level, 0) == ~0u)
                continue;
            const Choice choice{keycode, level};
            auto better = [&](auto& map, auto key) {
                auto it = map.find(key);
                if (it == map.end() || it->second.level > level)
                    map[key] = choice;
            };
            better(m_byKeysym, keysym);
            const std::uint32_t codePoint = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
            if (isPrintable(codePoint))
                better(m_byCodePoint, codePoint);
        }
    }
}

std::optional<X11KeystrokePoster::Choice> X11KeystrokePoster::find(std::uint32_t codePoint,
                                                                   unsigned long keysym, int group)
{
    if (group != m_indexGroup)
        buildIndex(group);
    if (codePoint) {
        if (auto it = m_byCodePoint.find(codePoint); it != m_byCodePoint.end())
            return it->second;
    }
    if (auto it = m_byKeysym.find(keysym); it != m_byKeysym.end())
        return it->second;
    return std::nullopt;
}

void X11KeystrokePoster::pressKeycode(unsigned keycode, unsigned modifiers, unsigned held)
{
    Display* display = m_x11->display();
    std::vector<unsigned> pressed;
    for (unsigned bit : realModifiers) {
        if (!(modifiers & bit) || (held & bit))
            continue;
        const auto it = m_modifierKey.find(bit);
        if (it == m_modifierKey.end() ||
            std::find(pressed.begin(), pressed.end(), it->second) != pressed.end())
            continue;
        XTestFakeKeyEvent(display, it->second, True, CurrentTime);
        pressed.push_back(it->second);
    }
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
}

// False when the keysym could not be typed.
bool X11KeystrokePoster::typeKeysym(std::uint32_t codePoint, unsigned long keysym,
                                    unsigned extraModifiers)
{
    Display* display = m_x11->display();
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const unsigned held = state.base_mods | state.latched_mods;
    const unsigned active = held | state.locked_mods;

    if (const auto choice = find(codePoint, keysym, state.group)) {
        const int keyGroup = effectiveGroup(choice->keycode, state.group);
        const unsigned modifiers = modifiersFor(choice->keycode, keyGroup, choice->level, active);
        if (modifiers != ~0u) {
            pressKeycode(choice->keycode, modifiers | extraModifiers, held);
            return true;
        }
    }
    auto slot = m_spare.slotFor(keysym);
    if (!slot) {
        bindSpare(keysym);
        slot = m_spare.slotFor(keysym);
    }
    if (!slot) {
        qCWarning(lcTyping) << "no spare keycode left";
        return false;
    }
    pressKeycode(slot->keycode, (slot->level ? ShiftMask : 0) | extraModifiers, held);
    m_spare.markUsed(slot->keycode, Clock::now());
    return true;
}

void X11KeystrokePoster::bindSpare(unsigned long keysym)
{
    std::vector<SpareKeyAllocator::KeySym> upcoming{static_cast<SpareKeyAllocator::KeySym>(keysym)};
    if (m_upcomingCursor < m_upcoming.size())
        upcoming.insert(upcoming.end(), m_upcoming.begin() + m_upcomingCursor, m_upcoming.end());
    std::vector<unsigned> changed = m_spare.plan(upcoming, Clock::now());
    if (!m_spare.slotFor(keysym)) {
        // Nothing is idle long enough: better a rare early rebind than a lost character.
        qCInfo(lcTyping) << "rebinding a spare keycode before it went quiet";
        if (const auto keycode = m_spare.force(keysym, upcoming))
            changed.push_back(*keycode);
    }
    applyBindings(changed);
}

// Sends the bindings of `keycodes` in one keymap change.
void X11KeystrokePoster::applyBindings(const std::vector<unsigned>& keycodes)
{
    if (keycodes.empty() || !m_xkb)
        return;
    unsigned first = 255, last = 0;
    for (unsigned keycode : keycodes) {
        const auto symbols = m_spare.symbols(keycode);
        XkbSymMapRec& map = m_xkb->map->key_sym_map[keycode];
        if (!symbols[0]) {
            XkbResizeKeySyms(m_xkb, keycode, 0);
            const Pristine pristine =
                m_pristine.contains(keycode) ? m_pristine[keycode] : Pristine{};
            std::copy(std::begin(pristine.ktIndex), std::end(pristine.ktIndex), map.kt_index);
            map.group_info = pristine.groupInfo;
            map.width = pristine.width;
        } else {
            // An explicit type per key: the server must not fold an upper-case keysym to lower
            // case.
            const int width = symbols[1] ? 2 : 1;
            KeySym* syms = XkbResizeKeySyms(m_xkb, keycode, width);
            if (!syms)
                continue;
            const unsigned char type = width == 2 ? XkbTwoLevelIndex : XkbOneLevelIndex;
            std::fill(std::begin(map.kt_index), std::end(map.kt_index), type);
            map.group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
            map.width = width;
            for (int level = 0; level < width; ++level)
                syms[level] = symbols[level];
        }
        first = std::min(first, keycode);
        last = std::max(last, keycode);
    }
    if (first > last)
        return;
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(first);
    changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
    Display* display = m_x11->display();
    XErrorTrap trap(display);
    XkbChangeMap(display, m_xkb, &changes);
    if (!trap.sync())
        qCWarning(lcTyping) << "the server refused a keymap change";
    m_x11->drainEvents();
}

void X11KeystrokePoster::prefetch()
{
    if (m_upcomingCursor >= m_upcoming.size())
        return;
    const std::span<const SpareKeyAllocator::KeySym> upcoming(m_upcoming.data() + m_upcomingCursor,
                                                              m_upcoming.size() - m_upcomingCursor);
    // Cheap test first: plan only when something needed soon is not bound yet.
    const std::size_t horizon = std::min<std::size_t>(upcoming.size(), 64);
    const bool needed = std::any_of(upcoming.begin(), upcoming.begin() + horizon,
                                    [&](auto keysym) { return !m_spare.slotFor(keysym); });
    if (!needed)
        return;
    applyBindings(m_spare.plan(upcoming, Clock::now()));
    if (m_pacing && !m_spare.slotFor(upcoming.front())) {
        if (const auto at = m_spare.readyAt(upcoming.front(), upcoming))
            m_pacing->holdUntil(*at);
    }
}

bool X11KeystrokePoster::capsLocked() const
{
    XkbStateRec state{};
    XkbGetState(m_x11->display(), XkbUseCoreKbd, &state);
    return state.locked_mods & LockMask;
}

void X11KeystrokePoster::setCapsLock(bool locked)
{
    XkbLockModifiers(m_x11->display(), XkbUseCoreKbd, LockMask, locked ? LockMask : 0);
}

PostFailure X11KeystrokePoster::beginTyping(const QString& text)
{
    if (!ready())
        return notReadyReason(*m_x11);
    m_restoreTimer.stop();
    m_typing = true;
    ++m_depth;
    if (!loadKeymap())
        return QCoreApplication::translate("Keyloom", "The keyboard map could not be read.");
    // Caps Lock would invert letters; it is locked again when the delivery ends.
    if (!m_relockCaps && capsLocked()) {
        setCapsLock(false);
        m_relockCaps = true;
    }
    XkbStateRec state{};
    XkbGetState(m_x11->display(), XkbUseCoreKbd, &state);

    m_codePoints.clear();
    m_missing.clear();
    m_upcoming.clear();
    m_cursor = m_upcomingCursor = 0;
    for (char32_t codePoint : text.toUcs4()) {
        if (codePoint == U'\n' || codePoint == U'\r' || codePoint == U'\t')
            continue; // typed as Return and Tab
        const unsigned long keysym = keysymFor(codePoint);
        const bool missing = !find(codePoint, keysym, state.group);
        m_codePoints.push_back(codePoint);
        m_missing.push_back(missing);
        if (missing)
            m_upcoming.push_back(static_cast<SpareKeyAllocator::KeySym>(keysym));
    }
    // One change binds what this delivery lacks and puts back what the last one left bound.
    applyBindings(m_spare.plan(m_upcoming, Clock::now(), true));
    XFlush(m_x11->display());
    return std::nullopt;
}

void X11KeystrokePoster::endTyping()
{
    if (!m_typing || --m_depth > 0)
        return;
    m_typing = false;
    if (m_relockCaps && ready()) {
        setCapsLock(true);
        XFlush(m_x11->display());
    }
    m_relockCaps = false;
    m_codePoints.clear();
    m_missing.clear();
    m_upcoming.clear();
    m_cursor = m_upcomingCursor = 0;
    if (boundKeycodeCount() > 0)
        m_restoreTimer.start();
}

PostFailure X11KeystrokePoster::post(const Keystroke& keystroke)
{
    if (!ready())
        return notReadyReason(*m_x11);
    Display* display = m_x11->display();
    // Outside a delivery the keymap may have changed since we last read it.
    if (!m_xkb || !m_typing) {
        if (!loadKeymap())
            return QCoreApplication::translate("Keyloom", "The keyboard map could not be read.");
    }

    if (keystroke.kind == Keystroke::Kind::unicode) {
        // All code points of one character back to back.
        for (char32_t codePoint : keystroke.text.toUcs4()) {
            if (!typeKeysym(codePoint, keysymFor(codePoint), 0)) {
                XFlush(display);
                return cannotType(keystroke.text);
            }
            if (m_cursor < m_codePoints.size() && m_codePoints[m_cursor] == codePoint) {
                if (m_missing[m_cursor])
                    ++m_upcomingCursor;
                ++m_cursor;
            }
        }
        XFlush(display);
        if (m_typing)
            prefetch();
        return std::nullopt;
    }

    unsigned long keysym = NoSymbol;
    switch (keystroke.keyCode) {
    case Keystroke::returnKey:
        keysym = XK_Return;
        break;
    case Keystroke::tabKey:
        keysym = XK_Tab;
        break;
    case Keystroke::vKey:
        keysym = XK_v;
        break;
    case Keystroke::insertKey:
        keysym = XK_Insert;
        break;
    default:
        return QCoreApplication::translate("Keyloom", "Key %1 has no X11 equivalent.")
            .arg(keystroke.keyCode);
    }
    unsigned modifiers = 0;
    if (keystroke.flags & (Keystroke::commandFlag | Keystroke::controlFlag))
        modifiers |= ControlMask;
    if (keystroke.flags & Keystroke::optionFlag)
        modifiers |= Mod1Mask;
    if (keystroke.flags & Keystroke::shiftFlag)
        modifiers |= ShiftMask;

    // Outside a delivery (the paste chord) Caps Lock is released just around the keystroke.
    const bool relock = !m_typing && capsLocked();
    if (relock)
        setCapsLock(false);
    const bool typed = typeKeysym(0, keysym, modifiers);
    if (relock)
        setCapsLock(true);
    XFlush(display);
    if (!m_typing && boundKeycodeCount() > 0)
        m_restoreTimer.start();
    if (!typed)
        return QCoreApplication::translate("Keyloom", "The keyboard has no key for this keystroke.");
    return std::nullopt;
}

void X11KeystrokePoster::restoreKeymap()
{
    if (!ready() || boundKeycodeCount() == 0)
        return;
    m_restoreTimer.stop();
    if (!loadKeymap())
        return;
    applyBindings(m_spare.releaseAll());
    XFlush(m_x11->display());
}
