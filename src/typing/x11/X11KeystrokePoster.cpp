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
#include <X11/Xlib.h>

#include <algorithm>

namespace {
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
      m_record(ready() ? std::make_unique<KeyboardRecord>(
                             KeyboardRecord::defaultPath(),
                             QString::fromLocal8Bit(DisplayString(m_x11->display())))
                       : nullptr),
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
      m_keymap(m_x11), m_editor(m_x11, m_keymap, m_record.get()), m_presser(m_x11, m_keymap),
      m_spare([this](unsigned keycode) { return m_catchUp.mayRebind(keycode); })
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
        m_catchUp.watch(m_x11->display());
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
        m_catchUp.forget(); // at exit nothing is left to wait for
        restoreKeymap();
    }
}

bool X11KeystrokePoster::ready() const
{
    return m_x11->display() && m_x11->hasXTest() && m_x11->hasXkb();
}

bool X11KeystrokePoster::loadKeymap()
{
    m_catchUp.watch(m_x11->display());
    m_catchUp.sync()->setOnAnswer([this] { flush(); });
    if (!m_keymap.load())
        return false;
    if (!m_keymap.holds(m_spare) || m_spare.keycodes().empty()) {
        if (!m_spare.keycodes().empty())
            qCInfo(lcTyping) << "keymap replaced; spare keycodes found anew";
        m_spare.reset(m_keymap.emptyKeycodes(), m_keymap.spareLevels());
        m_catchUp.forget();
    }
    m_keymap.layout().setIgnored(m_spare.keycodes());
    return true;
}

// A run that was killed or crashed may have left keys bound and Caps Lock released: put back
// what is still as it left it (a keymap replaced since is the user's now).
void X11KeystrokePoster::repairLeftOver()
{
    const KeyboardRecord::Changes left = m_record->takeLeftOver();
    if (left.empty() || !loadKeymap())
        return;
    const std::size_t keysBack = m_editor.restoreLeftOver(left);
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
    m_repaired = keysBack > 0 || capsBack;
    if (m_repaired)
        qCInfo(lcTyping) << "repaired the keyboard a previous run left changed: keys" << keysBack
                         << "Caps Lock" << capsBack;
    if (keysBack > 0)
        loadKeymap(); // the repaired keycodes are spare keys again
}

void X11KeystrokePoster::bind(const std::function<std::vector<unsigned>(SpareKeyAllocator&)>& plan)
{
    if (!mayBind())
        return;
    SpareKeyAllocator before = m_spare;
    const std::vector<unsigned> changed = plan(m_spare);
    if (m_editor.apply(m_spare, changed)) {
        // The client confirms it has the change before a key it bound is pressed.
        if (!changed.empty())
            m_catchUp.bound(changed);
        return;
    }
    m_spare = std::move(before);
    m_bindRefused = true;
    qCWarning(lcTyping) << "no more keys are bound in this delivery";
}

bool X11KeystrokePoster::canType(const QString& character)
{
    if (!ready() || !m_keymap.isLoaded())
        return true; // post() says why nothing can be typed
    for (char32_t codePoint : character.toUcs4()) {
        if (codePoint == U'\n' || codePoint == U'\r' || codePoint == U'\t' ||
            m_keymap.layout().forCodePoint(codePoint) || mayBind())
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
        if (!m_keymap.layout().forCodePoint(each)) {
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
    if (!m_keymap.isLoaded() || canType(keystroke.text))
        return std::nullopt;
    return offLayout(keystroke.text);
}

X11KeystrokePoster::Sent X11KeystrokePoster::trySend(const Keystroke& keystroke)
{
    const unsigned held = m_keymap.readState();
    if (keystroke.kind == Keystroke::Kind::key)
        return trySendKey(keystroke, held);

    const QList<uint> codePoints = keystroke.text.toUcs4();
    std::vector<Press> presses;
    std::vector<SpareKeyAllocator::KeySym> missing;
    for (char32_t codePoint : codePoints) {
        if (auto place = m_keymap.layout().forCodePoint(codePoint)) {
            presses.push_back({*place, std::nullopt});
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
        if (!slot || !m_catchUp.pressable(slot->keycode))
            return Sent::wait;
        press.place = m_presser.placeOf(*slot);
        spareKeys.push_back(slot->keycode);
    }
    for (const Press& press : presses)
        m_presser.press(press.place, 0, held);
    for (char32_t codePoint : codePoints)
        m_lookahead.advance(codePoint);
    // A confirmation behind the presses of spare keys, so they can be rebound.
    m_catchUp.pressed(spareKeys);
    return Sent::sent;
}

X11KeystrokePoster::Sent X11KeystrokePoster::trySendKey(const Keystroke& keystroke, unsigned held)
{
    // post() refuses a key code without a keysym before it is queued.
    const NamedKey named = namedKey(keystroke).value_or(NamedKey{});
    const unsigned modifiers = (named.control ? ControlMask : 0) | (named.alt ? Mod1Mask : 0) |
                               (named.shift ? ShiftMask : 0);
    auto place = m_keymap.layout().forKeysym(named.keysym);
    std::optional<unsigned> spare;
    if (!place) {
        // Not on the active group (V on a Cyrillic one): a spare key carries it.
        const std::uint32_t keysym = named.keysym;
        if (!m_spare.slotFor(keysym))
            bind([&](SpareKeyAllocator& spare) {
                return spare.plan(m_lookahead.restAfter({keysym}));
            });
        const auto slot = m_spare.slotFor(keysym);
        if (!slot && !mayBind()) {
            // No key can be bound: the key of another group stands in.
            place = m_keymap.layout().shortcutKey(keysym);
            if (!place) {
                m_lostKeystroke = QCoreApplication::translate(
                    "Keyloom", "A key the snippet needs is not on the keyboard layout and no key "
                               "can be bound for it.");
                return Sent::lost;
            }
        } else {
            if (!slot || !m_catchUp.pressable(slot->keycode))
                return Sent::wait;
            place = m_presser.placeOf(*slot);
            spare = slot->keycode;
        }
    }
    // Outside a delivery (the paste chord) Caps Lock is released just around the keystroke.
    m_capsLock.engage();
    m_presser.press(*place, modifiers, held);
    m_capsLock.release();
    if (spare)
        m_catchUp.pressed({*spare});
    return Sent::sent;
}

// The keysyms that type a code point the layout lacks. Java reads a key symbol as one 16-bit
// character, so a character beyond U+FFFF goes to a Java window as its two surrogate halves,
// which the text field joins again.
std::vector<std::uint32_t> X11KeystrokePoster::keysymsFor(char32_t codePoint) const
{
    const FocusedClientSync* sync = m_catchUp.sync();
    if (codePoint > 0xffff && sync && sync->targetIsJava()) {
        const char32_t offset = codePoint - 0x10000;
        return {keysymForCodePoint(0xd800 + (offset >> 10)),
                keysymForCodePoint(0xdc00 + (offset & 0x3ff))};
    }
    return {keysymForCodePoint(codePoint)};
}

void X11KeystrokePoster::flush()
{
    if (!ready())
        return;
    if (FocusedClientSync* sync = m_catchUp.sync())
        sync->poll();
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
    m_catchUp.sync()->retarget();
    m_keymap.readState();

    m_lookahead.begin(text, [this](char32_t codePoint) {
        // Without spare keys canType() answers false for characters off the layout.
        const bool missing = !m_keymap.layout().forCodePoint(codePoint) && m_spare.capacity() > 0;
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
    if (!m_keymap.isLoaded() || !m_typing) {
        // No retarget of the ping here: the server may be held for this keystroke, and the
        // second connection would wait on the hold.
        if (!loadKeymap())
            return QStringLiteral("Keystrokes cannot be sent: the keyboard map cannot be read");
        m_bindRefused = false;
    }
    m_keymap.readState();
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
    m_catchUp.forget();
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
    if (!m_editor.apply(m_spare, changed)) {
        m_spare = std::move(before); // tried again at the next delivery or at exit
        return;
    }
    if (!changed.empty())
        m_catchUp.bound(changed);
    XFlush(m_x11->display());
    if (boundKeycodeCount() > 0 && QCoreApplication::instance())
        m_restoreTimer.start(); // the receiver has not taken every press yet
}
