// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>
#include <QStringView>

// The form in which search text is compared, so that containment ignores case and diacritics:
// compatibility decomposition (as NFKD, which also splits ligatures such as "ﬁ"), non-spacing
// marks (Mn) dropped, then case folding. QChar gives simple case folding only; the one full folding
// that matters for search and that NFKD does not already give, ß and ẞ to "ss", is added here.
QString foldForSearch(QStringView text);
