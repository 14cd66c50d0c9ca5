// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "CapsLockGuard.h"

CapsLockGuard::CapsLockGuard(Lock lock)
    : m_lock(std::move(lock))
{}

void CapsLockGuard::engage()
{
    if (m_depth++ > 0)
        return;
    if (m_lock.isLocked()) {
        m_lock.setLocked(false);
        m_relock = true;
    }
}

void CapsLockGuard::release()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    restoreNow();
}

void CapsLockGuard::restoreNow()
{
    if (m_relock) {
        m_relock = false;
        m_lock.setLocked(true);
    }
    m_depth = 0;
}
