// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <functional>

// Says why keystrokes cannot be sent, without blocking anything: one non-modal notice at a time;
// a later reason updates it. Every desktop session shows its access problems through one.
std::function<void(const QString& reason)> accessNotice();
