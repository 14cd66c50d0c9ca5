// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Standard padded base64, as QByteArray::toBase64() writes it, in one pass over groups of three.
QByteArray encodeBase64(QByteArrayView bytes);

// Base64 as people write it: standard or URL-safe alphabet, padded or not, wrapped or not.
// nullopt for anything else.
std::optional<QByteArray> decodeBase64(QByteArrayView text);
