// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/Graphemes.h"

namespace {

bool isRegionalIndicatorAt(const QString& t, qsizetype i)
{
    // U+1F1E6...U+1F1FF: high surrogate D83C, low surrogate DDE6...DDFF.
    return i >= 0 && i + 1 < t.size() && t[i].unicode() == 0xD83C && t[i + 1].unicode() >= 0xDDE6 &&
           t[i + 1].unicode() <= 0xDDFF;
}

} // namespace

GraphemeWalker::GraphemeWalker(const QString& text)
    : m_text(text), m_finder(QTextBoundaryFinder::Grapheme, text)
{}

qsizetype GraphemeWalker::endOfCharacterAt(qsizetype position)
{
    if (position < 0 || position >= m_text.size())
        return -1;
    if (isRegionalIndicatorAt(m_text, position)) {
        // A flag is two indicators; a lone one at the end of its run stands alone.
        qsizetype end = position + (isRegionalIndicatorAt(m_text, position + 2) ? 4 : 2);
        // Marks and joiners that extend the flag stay with it.
        m_finder.setPosition(end);
        if (end < m_text.size() && !m_finder.isAtBoundary() && !isRegionalIndicatorAt(m_text, end))
            end = m_finder.toNextBoundary();
        return end;
    }
    m_finder.setPosition(position);
    const qsizetype end = m_finder.toNextBoundary();
    return end > position ? end : m_text.size();
}

QStringList splitGraphemes(const QString& text)
{
    QStringList result;
    GraphemeWalker walker(text);
    for (qsizetype start = 0, end; (end = walker.endOfCharacterAt(start)) != -1; start = end)
        result.append(text.mid(start, end - start));
    return result;
}
