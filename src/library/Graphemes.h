// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

// Walks a text one user-perceived character (extended grapheme cluster) at a time: "\r\n" is one
// character, every other control character stands alone, and a run of regional indicators is
// paired from its start (Qt's segmenter pairs them wrongly after some sequences, such as a flag
// that follows a ZWJ emoji).
class GraphemeWalker
{
public:
    explicit GraphemeWalker(const QString& text);

    // Where the character that starts at `position` ends; -1 at or past the end of the text.
    qsizetype endOfCharacterAt(qsizetype position);

private:
    const QString& m_text;
    QTextBoundaryFinder m_finder;
};

// The text cut into its user-perceived characters, in order.
QStringList splitGraphemes(const QString& text);
