// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/TextFolding.h"

namespace {

void appendCodePoint(QString& out, char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(char16_t(cp)));
    }
}

// Appends the folded form of one code point: its compatibility decomposition, taken apart
// recursively, without non-spacing marks and case folded. Marks are dropped, so the canonical
// reordering step of NFKD would change nothing here.
void foldCodePoint(QString& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(QChar(char16_t(cp >= u'A' && cp <= u'Z' ? cp + 32 : cp)));
        return;
    }
    if (QChar::decompositionTag(cp) != QChar::NoDecomposition) {
        const QString parts = QChar::decomposition(cp);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            char32_t part = parts[i].unicode();
            if (parts[i].isHighSurrogate() && i + 1 < parts.size()) {
                part = QChar::surrogateToUcs4(parts[i], parts[i + 1]);
                ++i;
            }
            foldCodePoint(out, part);
        }
        return;
    }
    if (QChar::category(cp) == QChar::Mark_NonSpacing)
        return;
    const char32_t folded = QChar::toCaseFolded(cp);
    if (folded == 0x00DF || folded == 0x1E9E) // ß, ẞ: full folding gives "ss"
        out.append(QLatin1String("ss"));
    else
        appendCodePoint(out, folded);
}

} // namespace

QString foldForSearch(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        foldCodePoint(folded, cp);
    }
    return folded;
}
