// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Anchor of the test support library; the fakes live in the files beside it.
