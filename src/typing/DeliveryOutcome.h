// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once
#include <QString>
// How a delivery ended. A replaced delivery counts as stopped.
enum class DeliveryOutcome { finished, stopped, failed };
