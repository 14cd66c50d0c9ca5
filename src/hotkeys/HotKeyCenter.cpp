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
    bool grab(uint32_t, uint32_t, uint32_t) override { return false; }
};

} // namespace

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
    if (!m_backend->grab(id, keyCode, modifiers)) {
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
