// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>

// Asks for the buffer of a large, fresh array to be backed by huge pages where the system
// offers them on request: a large library is read into tens of megabytes, and faulting those
// in 4 KB at a time costs more than reading them.
void preferHugePages(QByteArray& array);
