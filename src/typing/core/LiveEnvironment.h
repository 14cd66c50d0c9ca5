// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TypingEnvironment.h"

#include <QString>

#include <functional>
#include <memory>

class PacedSleep;

// Why a delivery cannot reach the focused window (`paste`: a paste), as a short sentence for the
// user; empty when it can.
using AccessProblem = std::function<QString(bool paste)>;

// What every live environment shares: the typing preferences (the defaults when `settings` is
// empty), trust and the notice that says why not (logged without a `notice`) from `problem`, and
// waits on `pacing`'s schedule. The desktop's own parts (poster, clipboard, waits) come on top.
TypingEnvironment liveTypingEnvironment(std::shared_ptr<PacedSleep> pacing,
                                        std::function<TypingSettings()> settings,
                                        AccessProblem problem,
                                        std::function<void(const QString&)> notice);

// Says `reason` (nothing when empty) through `notice`, or logs it without one.
void tellAccessProblem(const std::function<void(const QString&)>& notice, const QString& reason);

// Checks `busy` at once and again after each wait of `interval` seconds while it holds, waiting
// `checks` times at most; then waits `settle` seconds more and calls `done` (always from the
// event loop).
// Cancellation ends every wait at once.
void waitWhile(std::function<bool()> busy, int checks, double interval, double settle,
               CancellationPtr cancellation, TypingEnvironment::Done done);

// The prepare where nobody can read the keys held elsewhere: waits until `ownWindowFocused` says
// none of our windows has the keyboard (checking every 0.02 s, at most 75 times, the first check
// at once; so a snippet picked in our picker goes to the window that had the keyboard before),
// then 0.15 s more. Cancellation ends every wait at once.
void waitForFocusElsewhere(std::function<bool()> ownWindowFocused, CancellationPtr cancellation,
                           TypingEnvironment::Done done);
