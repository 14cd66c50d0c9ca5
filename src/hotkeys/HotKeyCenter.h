// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "Chord.h"
#include "HotKeyBackend.h"

#include <QList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// Registry of the process's global hot keys. Hands out ids from 1, keeps the action of every
// chord the backend accepted and runs it when the chord is pressed. Nothing is ever unregistered.
// A backend may answer a grab later (a desktop service's reply): the chord counts from then on.
// Main thread only.
class HotKeyCenter
{
public:
    using Action = std::function<void()>;

    // Virtual key codes and modifier masks of the registry's interface.
    static constexpr uint32_t keyCodeSpace = 49;
    // The digit keys 1…9 of the main row, indexed by position 0…8 (not in numeric order).
    static constexpr std::array<uint32_t, 9> digitKeyCodes{18, 19, 20, 21, 23, 22, 26, 28, 25};
    static constexpr uint32_t controlKey = 0x1000;
    static constexpr uint32_t optionKey = 0x0800;
    static constexpr uint32_t shiftKey = 0x0200;
    static constexpr uint32_t cmdKey = 0x0100;
    static constexpr uint32_t defaultModifiers = controlKey | optionKey; // 0x1800

    // The chord a key code and modifier mask stand for; nullopt for a key code other than Space
    // and the digits, or a modifier bit other than the four above. Command is Control here.
    static std::optional<Chord> chord(uint32_t keyCode, uint32_t modifiers);

    // A null backend stands for one that refuses every chord (no display).
    explicit HotKeyCenter(std::shared_ptr<HotKeyBackend> backend);
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Takes the next id (used up even when refused) and grabs the chord; once the backend grants
    // it the action runs on every press. Silent on refusal; codes that name no chord are refused.
    // ("register" is a C++ keyword.)
    void registerHotKey(uint32_t keyCode, uint32_t modifiers, Action action);
    // Runs the action registered under id; nothing for 0 or an unknown id. The action may
    // register further hot keys.
    void dispatch(uint32_t id);

    // The backend's word on where the hot keys come from (see HotKeyBackend::status).
    QString status() const { return m_backend->status(); }

    bool isHandlerInstalled() const { return m_isHandlerInstalled; }
    uint32_t nextID() const { return m_nextID; }
    // Ids of the accepted registrations, in registration order.
    const QList<uint32_t>& refs() const { return m_refs; }
    // Registrations the backend has not answered yet.
    int pending() const { return m_pending; }
    bool hasHandler(uint32_t id) const { return m_handlers.contains(id); }

private:
    std::shared_ptr<HotKeyBackend> m_backend;
    std::map<uint32_t, Action> m_handlers;
    QList<uint32_t> m_refs;
    uint32_t m_nextID = 1;
    int m_pending = 0;
    bool m_isHandlerInstalled = false;
    // Answers that come after the registry went find it expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
