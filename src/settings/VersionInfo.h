// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace VersionInfo {
inline constexpr const char* shortVersionKey = "ShortVersion";
inline constexpr const char* buildVersionKey = "BuildVersion";

// The version facts compiled into this program. The build number is absent when the build did
// not define one.
std::optional<QVariantMap> informationDictionary();

// "Version <short> (<build>)"; each part that is missing or not a string reads as an en dash.
QString versionString(const std::optional<QVariantMap>& information);
QString versionString();

// The product website, built once.
const QUrl& websiteUrl();
// The address as shown to people: host and path, without the scheme (and without a bare "/").
QString shortWebsiteText(const QUrl& url);
} // namespace VersionInfo
