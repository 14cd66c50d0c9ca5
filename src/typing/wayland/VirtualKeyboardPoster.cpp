// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "VirtualKeyboardPoster.h"

#include "typing/TypingLog.h"
#include "typing/core/NamedKeys.h"
#include "typing/core/PacedSleep.h"
#include "wayland/WaylandConnection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QCoreApplication>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {
using Clock = QuietKeys::Clock;

// evdev numbers keys from 0; XKB from 8.
constexpr std::uint32_t evdevOffset = 8;

std::uint32_t timestamp()
{
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

QString tr(const char* text)
{
    return QCoreApplication::translate("VirtualKeyboardPoster", text);
}
} // namespace

VirtualKeyboardPoster::VirtualKeyboardPoster(std::shared_ptr<WaylandConnection> connection,
                                             std::shared_ptr<PacedSleep> pacing)
    : m_connection(std::move(connection)), m_pacing(std::move(pacing)),
      m_spare([this](unsigned keycode) { return m_quiet.isQuiet(keycode, Clock::now()); })
{
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(restoreDelayMs);
    QObject::connect(&m_restoreTimer, &QTimer::timeout, [this] {
        if (!m_typing)
            restoreKeymap();
    });
    m_queueTimer.setSingleShot(true);
    m_queueTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_queueTimer, &QTimer::timeout, [this] { sendQueued(); });
}

VirtualKeyboardPoster::~VirtualKeyboardPoster()
{
    sendQueued();
    restoreKeymap();
    if (m_keyboard) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_connection->flush();
    }
}

std::size_t VirtualKeyboardPoster::boundKeycodeCount() const
{
    return m_spare.boundCount();
}

std::optional<QString> VirtualKeyboardPoster::ready()
{
    if (!m_connection->isAlive())
        return tr("Keyloom lost its connection to the Wayland compositor.");
    if (!m_connection->virtualKeyboardManager() || !m_connection->seat())
        return tr("This Wayland compositor does not let applications type: it offers no virtual "
                  "keyboard (zwp_virtual_keyboard_manager_v1).");
    if (!m_keyboard) {
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
            m_connection->virtualKeyboardManager(), m_connection->seat());
    }
    if (!m_keymap && !loadKeymap())
        return tr("Keyloom could not read the keyboard layout.");
    if (m_uploaded.isEmpty()) {
        // A keyboard must have a keymap before its first key.
        if (!upload(m_keymap->text()))
            return tr("Keyloom could not hand a keyboard layout to the compositor.");
        m_notBefore = Clock::now() + uploadSettle;
    }
    return std::nullopt;
}

bool VirtualKeyboardPoster::loadKeymap()
{
    const QByteArray& source = m_connection->seatKeymap();
    if (m_keymap && source == m_keymapSource)
        return true;
    auto keymap = SeatKeymap::fromText(source);
    if (!keymap) {
        qCWarning(lcTyping) << "cannot compile the seat's keymap";
        return false;
    }
    if (m_keymap)
        qCInfo(lcTyping) << "the seat's keymap changed; free keycodes found anew";
    m_keymap = std::move(keymap);
    m_keymapSource = source;
    m_spare.reset(m_keymap->freeKeycodes(), 2);
    m_quiet.forget();
    return true;
}

bool VirtualKeyboardPoster::upload(const QByteArray& text)
{
    if (text.isEmpty() || !m_keyboard)
        return false;
    if (text == m_uploaded)
        return true;
    const int fd = memfd_create("keyloom-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    // The compositor maps size bytes and expects the text to end in a NUL.
    const qsizetype size = text.size() + 1;
    bool written = true;
    for (qsizetype done = 0; done < size && written;) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(size - done));
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    if (written)
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       std::uint32_t(size));
    ::close(fd);
    if (written) {
        m_uploaded = text;
        ++m_uploadCount;
    }
    return written;
}

bool VirtualKeyboardPoster::uploadBindings()
{
    std::map<unsigned, std::array<SeatKeymap::KeySym, 2>> bindings;
    for (unsigned keycode : m_spare.keycodes()) {
        const auto symbols = m_spare.symbols(keycode);
        if (symbols[0])
            bindings[keycode] = {symbols[0], symbols[1]};
    }
    const QByteArray text =
        bindings.empty() ? m_keymap->text()
                         : m_keymap->withBindings(bindings, WaylandConnection::ownKeymapName);
    m_bindingsRefused = text.isEmpty();
    if (text.isEmpty()) {
        qCWarning(lcTyping) << "the extended keymap does not compile";
        return false;
    }
    return upload(text);
}

bool VirtualKeyboardPoster::canType(const QString& character)
{
    if (!m_keymap)
        return true; // post() says what is wrong
    const bool canBind = m_spare.capacity() > 0 && !m_bindingsRefused;
    for (char32_t codePoint : character.toUcs4()) {
        const SeatKeymap::KeySym keysym = SeatKeymap::keysymFor(codePoint);
        if (!m_keymap->find(codePoint) && !(keysym && canBind))
            return false;
    }
    return true;
}

std::optional<VirtualKeyboardPoster::KeyAction>
VirtualKeyboardPoster::actionFor(char32_t codePoint, SeatKeymap::KeySym keysym)
{
    // A character by its code point; a named key (code point 0) by its keysym.
    if (const auto place = codePoint ? m_keymap->find(codePoint) : m_keymap->findKeysym(keysym))
        return KeyAction{place->keycode, place->modifiers, place->layout};
    if (!keysym)
        return std::nullopt;
    auto slot = m_spare.slotFor(keysym);
    if (!slot) {
        bindSpare(keysym);
        slot = m_spare.slotFor(keysym);
    }
    if (!slot)
        return std::nullopt;
    m_quiet.markUsed(slot->keycode, Clock::now());
    return KeyAction{slot->keycode, slot->level ? m_keymap->shiftMask() : 0, 0};
}

void VirtualKeyboardPoster::bindSpare(SeatKeymap::KeySym keysym)
{
    const std::vector<SpareKeyAllocator::KeySym> upcoming = m_lookahead.restAfter({keysym});
    m_spare.plan(upcoming);
    if (!m_spare.slotFor(keysym)) {
        // Nothing has been quiet long enough: better a rare early rebind than a lost character.
        qCInfo(lcTyping) << "rebinding a free keycode before it went quiet";
        if (const auto oldest = m_quiet.leastRecent(m_spare.candidates(upcoming)))
            m_spare.assign(*oldest, keysym);
    }
    uploadBindings();
}

void VirtualKeyboardPoster::prefetch()
{
    if (!m_lookahead.wantsBinding(m_spare))
        return;
    const std::span<const SpareKeyAllocator::KeySym> upcoming = m_lookahead.rest();
    if (!m_spare.plan(upcoming).empty())
        uploadBindings();
    if (m_pacing && !m_spare.slotFor(upcoming.front())) {
        // The next one waits for a key to go quiet: the pacing waits with it.
        if (const auto at = m_quiet.earliestQuiet(m_spare.candidates(upcoming)))
            m_pacing->holdUntil(*at);
    }
}

void VirtualKeyboardPoster::press(const KeyAction& action)
{
    if (!m_queue.empty() || Clock::now() < m_notBefore) {
        m_queue.push_back(action);
        if (!m_queueTimer.isActive()) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_notBefore - Clock::now());
            m_queueTimer.start(std::max<int>(0, int(wait.count()) + 1));
        }
        return;
    }
    const std::uint32_t time = timestamp();
    const bool modified = action.modifiers || action.layout;
    if (modified)
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, action.modifiers, 0, 0, action.layout);
    const std::uint32_t key = action.keycode - evdevOffset;
    zwp_virtual_keyboard_v1_key(m_keyboard, time, key, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(m_keyboard, time, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (modified)
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
}

void VirtualKeyboardPoster::sendQueued()
{
    if (!m_keyboard || !m_connection->isAlive()) {
        m_queue.clear();
        return;
    }
    if (Clock::now() < m_notBefore && !m_queue.empty()) {
        m_queueTimer.start(1);
        return;
    }
    auto queue = std::move(m_queue);
    m_queue.clear();
    for (const KeyAction& action : queue)
        press(action);
    m_connection->flush();
}

std::optional<QString> VirtualKeyboardPoster::flush()
{
    if (m_connection->flush())
        return std::nullopt;
    return tr("The Wayland compositor stopped accepting keystrokes.");
}

PostFailure VirtualKeyboardPoster::beginTyping(const QString& text)
{
    m_restoreTimer.stop();
    m_typing = true;
    ++m_depth;
    if (ready() || !loadKeymap())
        return std::nullopt;
    m_lookahead.begin(text, [this](char32_t codePoint) {
        const SeatKeymap::KeySym keysym = SeatKeymap::keysymFor(codePoint);
        if (m_keymap->find(codePoint) || !keysym)
            return std::vector<SpareKeyAllocator::KeySym>{};
        return std::vector<SpareKeyAllocator::KeySym>{keysym};
    });
    // One upload binds what this delivery lacks and drops what the last one left bound.
    const QByteArray before = m_uploaded;
    m_spare.plan(m_lookahead.rest(), true);
    uploadBindings();
    if (m_uploaded != before) {
        m_notBefore = std::max(m_notBefore, Clock::now() + uploadSettle);
        if (m_pacing)
            m_pacing->holdUntil(m_notBefore);
    }
    m_connection->flush();
    return std::nullopt;
}

void VirtualKeyboardPoster::endTyping()
{
    if (!m_typing || --m_depth > 0)
        return;
    m_typing = false;
    m_lookahead.clear();
    if (boundKeycodeCount() > 0)
        m_restoreTimer.start();
}

PostFailure VirtualKeyboardPoster::post(const Keystroke& keystroke)
{
    m_lastFailure = send(keystroke);
    if (m_lastFailure)
        qCWarning(lcTyping).noquote() << *m_lastFailure;
    return m_lastFailure;
}

std::optional<QString> VirtualKeyboardPoster::send(const Keystroke& keystroke)
{
    if (auto failure = ready())
        return failure;
    // Outside a delivery the user may have changed layouts since we last looked.
    if (!m_typing && !loadKeymap())
        return tr("Keyloom could not read the keyboard layout.");

    if (keystroke.kind == Keystroke::Kind::unicode) {
        // All code points of one character back to back.
        for (char32_t codePoint : keystroke.text.toUcs4()) {
            const auto action = actionFor(codePoint, SeatKeymap::keysymFor(codePoint));
            m_lookahead.advance(codePoint);
            if (!action)
                return tr("Keyloom cannot type the character U+%1.")
                    .arg(QString::number(std::uint32_t(codePoint), 16)
                             .toUpper()
                             .rightJustified(4, QLatin1Char('0')));
            press(*action);
        }
        if (m_typing)
            prefetch();
        return flush();
    }

    const std::optional<NamedKey> named = namedKey(keystroke);
    if (!named)
        return tr("Keyloom does not know the key %1.").arg(keystroke.keyCode);
    const SeatKeymap::KeySym keysym = named->keysym;
    auto action = actionFor(0, keysym);
    if (!action)
        return tr("The keyboard layout has no key for this keystroke.");
    if (named->control)
        action->modifiers |= m_keymap->controlMask();
    if (named->alt)
        action->modifiers |= m_keymap->altMask();
    if (named->shift)
        action->modifiers |= m_keymap->shiftMask();
    press(*action);
    if (!m_typing && boundKeycodeCount() > 0)
        m_restoreTimer.start();
    auto failure = flush();
    if (!failure && keysym == XKB_KEY_v && m_onPasteChord)
        m_onPasteChord();
    return failure;
}

void VirtualKeyboardPoster::restoreKeymap()
{
    m_restoreTimer.stop();
    if (!m_keyboard || !m_keymap || !m_connection->isAlive())
        return;
    m_spare.releaseAll();
    m_quiet.forget();
    if (m_uploaded != m_keymap->text()) {
        upload(m_keymap->text());
        m_connection->flush();
    }
}
