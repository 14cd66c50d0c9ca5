// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "X11KeystrokePoster.h"

#include "FocusedClientSync.h"
#include "KeyboardRecord.h"
#include "X11Connection.h"
#include "typing/TypingLog.h"
#include "typing/core/NamedKeys.h"
#include "typing/core/PacedSleep.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace {
constexpr unsigned realModifiers[] = {ShiftMask, ControlMask, Mod1Mask, Mod2Mask,
                                      Mod3Mask,  Mod4Mask,    Mod5Mask};

// Keys that only set a modifier while held: safe to press for a level, unlike locks.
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

QString describe(char32_t codePoint)
{
    return QStringLiteral("“%1” (U+%2)")
        .arg(QString::fromUcs4(&codePoint, 1))
        .arg(uint(codePoint), 4, 16, QLatin1Char('0'))
        .toUpper();
}
} // namespace

X11KeystrokePoster::X11KeystrokePoster(std::shared_ptr<X11Connection> connection,
                                       std::shared_ptr<PacedSleep> pacing)
    : m_x11(std::move(connection)), m_pacing(std::move(pacing)),
      m_capsLock({[this] {
                      XkbStateRec state{};
                      XkbGetState(m_x11->display(), XkbUseCoreKbd, &state);
                      return (state.locked_mods & LockMask) != 0;
                  },
                  [this](bool locked) {
                      // Written down first: a kill right after must find it.
                      if (!locked && m_record)
                          m_record->noteCapsLockReleased(true);
                      Display* display = m_x11->display();
                      XkbLockModifiers(display, XkbUseCoreKbd, LockMask, locked ? LockMask : 0);
                      XSync(display, False);
                      if (locked && m_record)
                          m_record->noteCapsLockReleased(false);
                  }}),
      m_spare([this](unsigned keycode) { return mayRebind(keycode); })
{
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(restoreDelayMs);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, [this] {
        if (!m_typing)
            restoreKeymap();
    });
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(5);
    QObject::connect(&m_retryTimer, &QTimer::timeout, [this] { flush(); });
    // The second connection is opened now, not at the first keystroke: a keystroke may be sent
    // while the server is held for it, and a new connection would then wait on the hold.
    if (ready()) {
        m_sync = std::make_unique<FocusedClientSync>(m_x11->display());
        m_record = std::make_unique<KeyboardRecord>(
            KeyboardRecord::defaultPath(), QString::fromLocal8Bit(DisplayString(m_x11->display())));
        repairLeftOver();
    }
    if (m_pacing)
        m_pacing->holdWhile([this] { return !m_queue.empty(); });
}

X11KeystrokePoster::~X11KeystrokePoster()
{
    if (m_pacing)
        m_pacing->holdWhile(nullptr);
    // Qt's connection is gone once the application object is; our own stays open.
    if (m_x11->isOwnConnection() || QCoreApplication::instance()) {
        if (ready())
            m_capsLock.restoreNow();
        m_keyState.clear(); // at exit nothing is left to wait for
        m_quiet.forget();
        restoreKeymap();
    }
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
}

bool X11KeystrokePoster::ready() const
{
    return m_x11->display() && m_x11->hasXTest() && m_x11->hasXkb();
}

std::size_t X11KeystrokePoster::boundKeycodeCount() const
{
    return m_spare.boundCount();
}

bool X11KeystrokePoster::loadKeymap()
{
    Display* display = m_x11->display();
    if (!m_sync)
        m_sync = std::make_unique<FocusedClientSync>(display);
    m_sync->setOnAnswer([this] { flush(); });

    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_xkb =
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    m_x11->drainEvents();
    if (!m_xkb || !m_xkb->map) {
        qCWarning(lcTyping) << "cannot read the keymap";
        return false;
    }

    // The layout index reads the same keymap through xkbcommon.
    // Once per connection: a connection opened later needs its own.
    xcb_connection_t* connection = XGetXCBConnection(display);
    if (m_xkbSetUpFor != connection &&
        xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        m_xkbSetUpFor = connection;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    xkb_keymap* keymap =
        context ? xkb_x11_keymap_new_from_device(context, connection,
                                                 xkb_x11_get_core_keyboard_device_id(connection),
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr;
    if (context)
        xkb_context_unref(context);
    if (!keymap) {
        qCWarning(lcTyping) << "cannot read the keymap";
        return false;
    }
    m_layout.emplace(keymap);
    xkb_keymap_unref(keymap);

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

    // Spare keys get four levels where a level-3 key exists and the keymap has a key type that
    // reaches them with Shift and level 3 alone; else two.
    int levels = 2;
    m_levelType = XkbTwoLevelIndex;
    if (m_layout->levelThreeKey() && m_layout->shiftKey()) {
        const unsigned three = m_layout->levelThreeModifiers();
        for (int i = 0; i < m_xkb->map->num_types; ++i) {
            const XkbKeyTypeRec& type = m_xkb->map->types[i];
            if (type.num_levels == 4 && type.mods.mask == (ShiftMask | three) &&
                levelOf(type, 0) == 0 && levelOf(type, ShiftMask) == 1 &&
                levelOf(type, three) == 2 && levelOf(type, ShiftMask | three) == 3) {
                levels = 4;
                m_levelType = i;
                break;
            }
        }
    }

    // Our bindings survive only if the keymap was not replaced meanwhile (setxkbmap, a layout
    // switcher): then every spare keycode still holds what we put there.
    bool intact = m_spare.levels() == levels;
    for (unsigned keycode : m_spare.keycodes()) {
        if (!intact)
            break;
        const auto symbols = m_spare.symbols(keycode);
        if (!m_spare.isBound(keycode)) {
            intact = XkbKeyNumGroups(m_xkb, keycode) == 0;
            continue;
        }
        intact =
            XkbKeyNumGroups(m_xkb, keycode) == 1 && XkbKeyGroupWidth(m_xkb, keycode, 0) == levels;
        for (int level = 0; intact && level < levels; ++level)
            intact = XkbKeySymEntry(m_xkb, keycode, level, 0) == symbols[std::size_t(level)];
    }
    std::vector<unsigned> empty;
    for (unsigned keycode = std::max<unsigned>(m_xkb->min_key_code, 9);
         keycode <= m_xkb->max_key_code; ++keycode) {
        if (XkbKeyNumGroups(m_xkb, keycode) != 0)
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
        m_spare.reset(std::move(empty), levels);
        m_keyState.clear();
        m_quiet.forget();
    }
    m_layout->setIgnored(m_spare.keycodes());
    return true;
}

// The layout group and locks in effect go to the solver; returns the modifiers held now.
unsigned X11KeystrokePoster::readState()
{
    XkbStateRec state{};
    XkbGetState(m_x11->display(), XkbUseCoreKbd, &state);
    if (m_layout)
        m_layout->setState(state.group, state.locked_mods);
    return state.base_mods | state.latched_mods;
}

bool X11KeystrokePoster::mayRebind(unsigned keycode) const
{
    const auto it = m_keyState.find(keycode);
    if (it == m_keyState.end() || !it->second.pressed)
        return true;
    const KeyState& key = it->second;
    if (key.pressPing && m_sync && m_sync->answers())
        return m_sync->confirmed(key.pressPing);
    return m_quiet.isQuiet(keycode, Clock::now());
}

bool X11KeystrokePoster::pressable(unsigned keycode) const
{
    const auto it = m_keyState.find(keycode);
    if (it == m_keyState.end())
        return true;
    const KeyState& key = it->second;
    if (key.boundPing && m_sync && m_sync->answers())
        return m_sync->confirmed(key.boundPing);
    return Clock::now() - key.boundAt >= bindSettle;
}

// Sends the bindings of `keycodes` in one keymap change and asks the client to confirm it.
bool X11KeystrokePoster::applyBindings(const std::vector<unsigned>& keycodes)
{
    if (keycodes.empty() || !m_xkb)
        return true;
    unsigned first = 255, last = 0;
    const int levels = m_spare.levels();
    for (unsigned keycode : keycodes) {
        const auto symbols = m_spare.symbols(keycode);
        XkbSymMapRec& map = m_xkb->map->key_sym_map[keycode];
        if (!m_spare.isBound(keycode)) {
            XkbResizeKeySyms(m_xkb, keycode, 0);
            const Pristine pristine =
                m_pristine.contains(keycode) ? m_pristine[keycode] : Pristine{};
            std::copy(std::begin(pristine.ktIndex), std::end(pristine.ktIndex), map.kt_index);
            map.group_info = pristine.groupInfo;
            map.width = pristine.width;
        } else {
            if (m_record)
                m_record->noteBinding(keycode, KeyboardRecord::Symbols(symbols.begin(),
                                                                       symbols.begin() + levels));
            // An explicit type per key: the server must not fold an upper-case keysym to lower
            // case.
            KeySym* syms = XkbResizeKeySyms(m_xkb, keycode, levels);
            if (!syms)
                continue;
            std::fill(std::begin(map.kt_index), std::end(map.kt_index),
                      static_cast<unsigned char>(m_levelType));
            map.group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
            map.width = static_cast<unsigned char>(levels);
            for (int level = 0; level < levels; ++level)
                syms[level] = symbols[std::size_t(level)];
        }
        first = std::min(first, keycode);
        last = std::max(last, keycode);
    }
    if (first > last)
        return true;
    if (!changeKeySyms(first, last))
        return false;
    ++m_changeCount;
    const std::uint32_t serial = m_sync ? m_sync->ping() : 0;
    const Clock::time_point now = Clock::now();
    for (unsigned keycode : keycodes)
        m_keyState[keycode] = KeyState{serial, now};
    if (m_record && boundKeycodeCount() == 0)
        m_record->noteKeysRestored();
    return true;
}

// Sends our copy of the keymap's symbols of keycodes `first` to `last` to the server.
bool X11KeystrokePoster::changeKeySyms(unsigned first, unsigned last)
{
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(first);
    changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
    Display* display = m_x11->display();
    bool accepted = false;
    {
        XErrorTrap trap(display);
        accepted = XkbChangeMap(display, m_xkb, &changes) && trap.sync();
    }
    m_x11->drainEvents();
    if (!accepted) {
        // Our copy of the map is read anew before the next change.
        qCWarning(lcTyping) << "the server refused a keymap change";
        return false;
    }
    return true;
}

// A run that was killed or crashed may have left keys bound and Caps Lock released: put back
// what is still as it left it (a keymap replaced since is the user's now).
void X11KeystrokePoster::repairLeftOver()
{
    const KeyboardRecord::Changes left = m_record->takeLeftOver();
    if (left.empty() || !loadKeymap())
        return;
    unsigned first = 255, last = 0;
    for (const auto& [keycode, symbolSets] : left.keys) {
        if (keycode < m_xkb->min_key_code || keycode > m_xkb->max_key_code ||
            XkbKeyNumGroups(m_xkb, keycode) != 1)
            continue;
        KeyboardRecord::Symbols now;
        for (int level = 0; level < XkbKeyGroupWidth(m_xkb, keycode, 0); ++level)
            now.push_back(std::uint32_t(XkbKeySymEntry(m_xkb, keycode, level, 0)));
        if (!symbolSets.contains(now))
            continue;
        XkbResizeKeySyms(m_xkb, keycode, 0);
        XkbSymMapRec& map = m_xkb->map->key_sym_map[keycode];
        std::fill(std::begin(map.kt_index), std::end(map.kt_index), 0);
        map.group_info = 0;
        map.width = 0;
        first = std::min(first, keycode);
        last = std::max(last, keycode);
    }
    const bool keysBack = first <= last && changeKeySyms(first, last);
    bool capsBack = false;
    if (left.capsLock) {
        XkbStateRec state{};
        XkbGetState(m_x11->display(), XkbUseCoreKbd, &state);
        if (!(state.locked_mods & LockMask)) {
            XkbLockModifiers(m_x11->display(), XkbUseCoreKbd, LockMask, LockMask);
            capsBack = true;
        }
    }
    XSync(m_x11->display(), False);
    m_repaired = keysBack || capsBack;
    if (m_repaired)
        qCInfo(lcTyping) << "repaired the keyboard a previous run left changed: keys"
                         << (keysBack ? last - first + 1 : 0) << "Caps Lock" << capsBack;
    if (keysBack)
        loadKeymap(); // the repaired keycodes are spare keys again
}

void X11KeystrokePoster::bind(const std::function<std::vector<unsigned>(SpareKeyAllocator&)>& plan)
{
    if (!mayBind())
        return;
    SpareKeyAllocator before = m_spare;
    const std::vector<unsigned> changed = plan(m_spare);
    if (applyBindings(changed))
        return;
    m_spare = std::move(before);
    m_bindRefused = true;
    qCWarning(lcTyping) << "no more keys are bound in this delivery";
}

std::optional<LayoutIndex::Place>
X11KeystrokePoster::choiceForSlot(const SpareKeyAllocator::Slot& slot) const
{
    LayoutIndex::Place choice;
    choice.keycode = slot.keycode;
    if (slot.level & 1) {
        choice.modifierKeys.push_back(*m_layout->shiftKey());
        choice.modifiers |= ShiftMask;
    }
    if (slot.level & 2) {
        choice.modifierKeys.push_back(*m_layout->levelThreeKey());
        choice.modifiers |= m_layout->levelThreeModifiers();
    }
    return choice;
}

void X11KeystrokePoster::pressChoice(const LayoutIndex::Place& choice, unsigned extraModifiers,
                                     unsigned held)
{
    Display* display = m_x11->display();
    std::vector<unsigned> pressed;
    auto press = [&](unsigned keycode) {
        if (std::find(pressed.begin(), pressed.end(), keycode) != pressed.end())
            return;
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        pressed.push_back(keycode);
    };
    // A modifier the user holds already is not pressed (nor, above all, released) again.
    for (unsigned keycode : choice.modifierKeys) {
        const unsigned sets = m_xkb ? m_xkb->map->modmap[keycode] : 0;
        if (!sets || (sets & ~held))
            press(keycode);
    }
    for (unsigned bit : realModifiers) {
        if (!(extraModifiers & bit) || (held & bit) || (choice.modifiers & bit))
            continue;
        if (const auto it = m_modifierKey.find(bit); it != m_modifierKey.end())
            press(it->second);
    }
    XTestFakeKeyEvent(display, choice.keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, choice.keycode, False, CurrentTime);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
}

bool X11KeystrokePoster::canType(const QString& character)
{
    if (!ready() || !m_layout)
        return true; // post() says why nothing can be typed
    for (char32_t codePoint : character.toUcs4()) {
        if (codePoint == U'\n' || codePoint == U'\r' || codePoint == U'\t' ||
            m_layout->forCodePoint(codePoint) || mayBind())
            continue;
        // No new binding can be made: only what is bound already can be typed.
        const auto keysyms = keysymsFor(codePoint);
        if (!std::all_of(keysyms.begin(), keysyms.end(),
                         [this](auto keysym) { return m_spare.slotFor(keysym).has_value(); }))
            return false;
    }
    return true;
}

QString X11KeystrokePoster::offLayout(const QString& character) const
{
    char32_t codePoint = 0;
    for (char32_t each : character.toUcs4()) {
        if (!m_layout->forCodePoint(each)) {
            codePoint = each;
            break;
        }
    }
    return m_spare.capacity() == 0
               ? QCoreApplication::translate("Keyloom", "%1 is not on the keyboard layout and no "
                                                        "free key is left to type it.")
                     .arg(describe(codePoint))
               : QCoreApplication::translate("Keyloom", "%1 is not on the keyboard layout and the "
                                                        "X server refused a key for it.")
                     .arg(describe(codePoint));
}

std::optional<QString> X11KeystrokePoster::unreachable(const Keystroke& keystroke)
{
    if (keystroke.kind == Keystroke::Kind::key) {
        if (!namedKey(keystroke))
            return QCoreApplication::translate("Keyloom", "Key code %1 names no key Keyloom can "
                                                          "press.")
                .arg(keystroke.keyCode);
        return std::nullopt;
    }
    if (!m_layout || canType(keystroke.text))
        return std::nullopt;
    return offLayout(keystroke.text);
}

X11KeystrokePoster::Sent X11KeystrokePoster::trySend(const Keystroke& keystroke)
{
    const unsigned held = readState();
    if (keystroke.kind == Keystroke::Kind::key) {
        // post() refuses a key code without a keysym before it is queued.
        const NamedKey named = namedKey(keystroke).value_or(NamedKey{});
        const unsigned long keysym = named.keysym;
        const unsigned modifiers = (named.control ? ControlMask : 0) | (named.alt ? Mod1Mask : 0) |
                                   (named.shift ? ShiftMask : 0);
        auto choice = m_layout->forKeysym(std::uint32_t(keysym));
        std::optional<unsigned> spare;
        if (!choice) {
            // Not on the active group (V on a Cyrillic one): a spare key carries it.
            const auto sym = std::uint32_t(keysym);
            if (!m_spare.slotFor(sym)) {
                bind([&](SpareKeyAllocator& spare) {
                    return spare.plan(m_lookahead.restAfter({sym}));
                });
            }
            const auto slot = m_spare.slotFor(sym);
            if (!slot && !mayBind()) {
                // No key can be bound: the key of another group stands in.
                choice = m_layout->shortcutKey(sym);
                if (!choice) {
                    m_lostKeystroke = QCoreApplication::translate(
                        "Keyloom", "A key the snippet needs is not on the keyboard layout and no "
                                   "key can be bound for it.");
                    return Sent::lost;
                }
            } else {
                if (!slot || !pressable(slot->keycode))
                    return Sent::wait;
                choice = choiceForSlot(*slot);
                spare = slot->keycode;
            }
        }
        // Outside a delivery (the paste chord) Caps Lock is released just around the keystroke.
        m_capsLock.engage();
        pressChoice(*choice, modifiers, held);
        m_capsLock.release();
        if (spare)
            markPressed({*spare});
        return Sent::sent;
    }

    const QList<uint> codePoints = keystroke.text.toUcs4();
    std::vector<Press> presses;
    std::vector<SpareKeyAllocator::KeySym> missing;
    for (char32_t codePoint : codePoints) {
        if (auto choice = m_layout->forCodePoint(codePoint)) {
            presses.push_back({*choice, std::nullopt});
            continue;
        }
        for (std::uint32_t keysym : keysymsFor(codePoint)) {
            presses.push_back({{}, keysym});
            missing.push_back(keysym);
        }
    }
    // Every key of the character must be ready before any of it goes out.
    if (std::any_of(missing.begin(), missing.end(),
                    [this](auto keysym) { return !m_spare.slotFor(keysym); })) {
        bind([&](SpareKeyAllocator& spare) { return spare.plan(m_lookahead.restAfter(missing)); });
    }
    std::vector<unsigned> spareKeys;
    for (Press& press : presses) {
        if (!press.spareKeysym)
            continue;
        const auto slot = m_spare.slotFor(*press.spareKeysym);
        if (!slot && !mayBind()) {
            // The binding was refused while the character waited for its key.
            m_lostKeystroke = offLayout(keystroke.text);
            return Sent::lost;
        }
        if (!slot || !pressable(slot->keycode))
            return Sent::wait;
        press.choice = *choiceForSlot(*slot);
        spareKeys.push_back(slot->keycode);
    }
    for (const Press& press : presses)
        pressChoice(press.choice, 0, held);
    for (char32_t codePoint : codePoints)
        m_lookahead.advance(codePoint);
    markPressed(spareKeys);
    return Sent::sent;
}

// The keysyms that type a code point the layout lacks. Java reads a key symbol as one 16-bit
// character, so a character beyond U+FFFF goes to a Java window as its two surrogate halves,
// which the text field joins again.
std::vector<std::uint32_t> X11KeystrokePoster::keysymsFor(char32_t codePoint) const
{
    if (codePoint > 0xffff && m_sync && m_sync->targetIsJava()) {
        const char32_t offset = codePoint - 0x10000;
        return {keysymForCodePoint(0xd800 + (offset >> 10)),
                keysymForCodePoint(0xdc00 + (offset & 0x3ff))};
    }
    return {keysymForCodePoint(codePoint)};
}

// Asks for a confirmation behind the presses of spare keys, so they can be rebound.
void X11KeystrokePoster::markPressed(const std::vector<unsigned>& spareKeys)
{
    if (spareKeys.empty())
        return;
    const std::uint32_t serial = m_sync ? m_sync->ping() : 0;
    const Clock::time_point now = Clock::now();
    for (unsigned keycode : spareKeys) {
        KeyState& key = m_keyState[keycode];
        key.pressed = true;
        key.pressPing = serial;
        m_quiet.markUsed(keycode, now);
    }
}

void X11KeystrokePoster::flush()
{
    if (!ready())
        return;
    if (m_sync)
        m_sync->poll();
    bool sent = false;
    while (!m_queue.empty()) {
        const Sent result = trySend(m_queue.front());
        if (result == Sent::wait)
            break;
        if (result == Sent::lost) {
            // Nothing is typed after a character that cannot be: the next post() reports it.
            qCWarning(lcTyping) << "a queued keystroke cannot be sent; the delivery fails";
            m_queue.clear();
            break;
        }
        m_queue.pop_front();
        sent = true;
    }
    if (sent)
        XFlush(m_x11->display());
    if (m_typing)
        prefetch();
    if (m_queue.empty()) {
        if (m_pacing)
            m_pacing->recheck();
    } else if (!m_retryTimer.isActive()) {
        m_retryTimer.start();
    }
}

// Binds what the text needs soon, in batches, so a key is bound and confirmed before its turn.
void X11KeystrokePoster::prefetch()
{
    if (!mayBind() || !m_lookahead.wantsBinding(m_spare))
        return;
    bind([&](SpareKeyAllocator& spare) { return spare.plan(m_lookahead.rest()); });
}

PostFailure X11KeystrokePoster::beginTyping(const QString& text)
{
    if (!ready())
        return QStringLiteral("Keystrokes cannot be sent: no X display with the XTEST extension");
    m_restoreTimer.stop();
    m_typing = true;
    ++m_depth;
    m_queue.clear();
    m_bindRefused = false;
    m_lostKeystroke.reset();
    if (!loadKeymap())
        return QStringLiteral("Keystrokes cannot be sent: the keyboard map cannot be read");
    m_capsLock.engage();
    m_sync->retarget();
    readState();

    m_lookahead.begin(text, [this](char32_t codePoint) {
        // Without spare keys canType() answers false for characters off the layout.
        const bool missing = !m_layout->forCodePoint(codePoint) && m_spare.capacity() > 0;
        return missing ? keysymsFor(codePoint) : std::vector<std::uint32_t>{};
    });
    // One change binds what this delivery lacks and puts back what the last one left bound.
    bind([this](SpareKeyAllocator& spare) { return spare.plan(m_lookahead.rest(), true); });
    XFlush(m_x11->display());
    return std::nullopt;
}

void X11KeystrokePoster::endTyping()
{
    if (!m_typing || --m_depth > 0)
        return;
    m_typing = false;
    m_queue.clear(); // only a stopped delivery leaves keystrokes waiting
    m_retryTimer.stop();
    if (ready())
        m_capsLock.release();
    m_lookahead.clear();
    if (boundKeycodeCount() > 0)
        m_restoreTimer.start();
}

PostFailure X11KeystrokePoster::post(const Keystroke& keystroke)
{
    if (!ready())
        return QStringLiteral("Keystrokes cannot be sent: no X display with the XTEST extension");
    if (m_lostKeystroke)
        return std::exchange(m_lostKeystroke, std::nullopt);
    // Outside a delivery the keymap may have changed since we last read it.
    if (!m_xkb || !m_typing) {
        // No retarget of the ping here: the server may be held for this keystroke, and the
        // second connection would wait on the hold.
        if (!loadKeymap())
            return QStringLiteral("Keystrokes cannot be sent: the keyboard map cannot be read");
        m_bindRefused = false;
    }
    readState();
    if (auto failure = unreachable(keystroke))
        return failure;
    m_queue.push_back(keystroke);
    flush();
    if (m_lostKeystroke)
        return std::exchange(m_lostKeystroke, std::nullopt);
    if (!m_typing && boundKeycodeCount() > 0)
        m_restoreTimer.start();
    return std::nullopt;
}

void X11KeystrokePoster::restoreKeymapNow()
{
    m_keyState.clear();
    m_quiet.forget();
    restoreKeymap();
    m_restoreTimer.stop();
}

void X11KeystrokePoster::restoreKeymap()
{
    if (!ready() || boundKeycodeCount() == 0)
        return;
    m_restoreTimer.stop();
    if (!loadKeymap())
        return;
    SpareKeyAllocator before = m_spare;
    const auto changed = m_spare.release();
    if (!applyBindings(changed)) {
        m_spare = std::move(before); // tried again at the next delivery or at exit
        return;
    }
    XFlush(m_x11->display());
    if (boundKeycodeCount() > 0 && QCoreApplication::instance())
        m_restoreTimer.start(); // the receiver has not taken every press yet
}
