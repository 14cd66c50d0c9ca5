// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <functional>
#include <map>
#include <memory>

// The cancellation mark of one delivery. Cancelling runs every registered hook once, so a
// pending wait can end at once. Main thread only.
class Cancellation
{
public:
    bool isCancelled() const { return m_cancelled; }

    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        auto hooks = std::move(m_hooks);
        m_hooks.clear();
        for (auto& [id, hook] : hooks)
            hook();
    }

    // Runs `hook` on cancellation (at once when already cancelled). Returns a token for
    // removeHook; 0 when the hook already ran.
    int onCancel(std::function<void()> hook)
    {
        if (m_cancelled) {
            hook();
            return 0;
        }
        const int id = ++m_lastId;
        m_hooks.emplace(id, std::move(hook));
        return id;
    }

    void removeHook(int id) { m_hooks.erase(id); }

private:
    bool m_cancelled = false;
    int m_lastId = 0;
    std::map<int, std::function<void()>> m_hooks;
};

using CancellationPtr = std::shared_ptr<Cancellation>;
