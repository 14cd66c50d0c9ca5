// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "HotKeyCenter.h"

#include "HotKeysLog.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcHotKeys, "keyloom.hotkeys", QtWarningMsg)

namespace {

// Stands in when no display is available: every chord is refused.
class NullHotKeyBackend final : public HotKeyBackend
{
public:
    void installHandler(PressHandler) override {}
    void grab(uint32_t, const Chord&, Answer answer) override { answer(false); }
};

} // namespace

std::optional<Chord> HotKeyCenter::chord(uint32_t keyCode, uint32_t modifiers)
{
    Chord chord;
    if (keyCode == keyCodeSpace) {
        chord.key = u' ';
    } else {
        for (std::size_t i = 0; i < digitKeyCodes.size(); ++i) {
            if (digitKeyCodes[i] == keyCode)
                chord.key = char16_t(u'1' + i);
        }
    }
    if (!chord.key || (modifiers & ~(controlKey | optionKey | shiftKey | cmdKey)))
        return std::nullopt;
    if (modifiers & (controlKey | cmdKey))
        chord.modifiers |= Chord::control;
    if (modifiers & optionKey)
        chord.modifiers |= Chord::alt;
    if (modifiers & shiftKey)
        chord.modifiers |= Chord::shift;
    return chord;
}

HotKeyCenter::HotKeyCenter(std::shared_ptr<HotKeyBackend> backend)
    : m_backend(backend ? std::move(backend) : std::make_shared<NullHotKeyBackend>())
{}

void HotKeyCenter::registerHotKey(uint32_t keyCode, uint32_t modifiers, Action action)
{
    if (!m_isHandlerInstalled) {
        m_isHandlerInstalled = true;
        m_backend->installHandler([this](uint32_t id) { dispatch(id); });
    }
    const uint32_t id = m_nextID++;
    const std::optional<Chord> wanted = chord(keyCode, modifiers);
    if (!wanted) {
        qCDebug(lcHotKeys) << "hot key refused: id" << id << "key code" << keyCode;
        return;
    }
    ++m_pending;
    m_backend->grab(id, *wanted,
                    [this, alive = std::weak_ptr<bool>(m_alive), id, keyCode,
                     action = std::move(action)](bool granted) mutable {
                        if (alive.expired())
                            return;
                        --m_pending;
                        if (!granted) {
                            qCDebug(lcHotKeys)
                                << "hot key refused: id" << id << "key code" << keyCode;
                            return;
                        }
                        qCDebug(lcHotKeys)
                            << "hot key registered: id" << id << "key code" << keyCode;
                        // Ids rise in registration order, whatever order the answers come in.
                        m_refs.insert(std::upper_bound(m_refs.begin(), m_refs.end(), id), id);
                        m_handlers[id] = std::move(action);
                    });
}

void HotKeyCenter::dispatch(uint32_t id)
{
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return;
    // A copy: the action may register hot keys, which may rebalance the map under it.
    const Action action = it->second;
    action();
}
