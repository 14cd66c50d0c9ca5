// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "HotKeyCenter.h"

#include "HotKeysLog.h"

Q_LOGGING_CATEGORY(lcHotKeys, "keyloom.hotkeys", QtWarningMsg)

namespace {

// Stands in when no display is available: every chord is refused.
class NullHotKeyBackend final : public HotKeyBackend
{
public:
    void installHandler(PressHandler) override {}
    bool grab(uint32_t, const Chord&) override { return false; }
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
    if (!wanted || !m_backend->grab(id, *wanted)) {
        qCDebug(lcHotKeys) << "hot key refused: id" << id << "key code" << keyCode;
        return;
    }
    qCDebug(lcHotKeys) << "hot key registered: id" << id << "key code" << keyCode;
    m_refs.append(id);
    m_handlers[id] = std::move(action);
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
