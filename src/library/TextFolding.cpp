#include "library/TextFolding.h"

QString foldForSearch(QStringView text)
{
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toString().toLower();

    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    const qsizetype n = decomposed.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = decomposed[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && decomposed[i + 1].isLowSurrogate())
            cp = QChar::surrogateToUcs4(decomposed[i].unicode(), decomposed[++i].unicode());
        if (QChar::category(cp) == QChar::Mark_NonSpacing)
            continue;
        cp = QChar::toCaseFolded(cp);
        if (cp == 0x00DF || cp == 0x1E9E) {
            folded.append(QLatin1String("ss"));
        } else if (QChar::requiresSurrogates(cp)) {
            folded.append(QChar(QChar::highSurrogate(cp)));
            folded.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            folded.append(QChar(cp));
        }
    }
    return folded;
}
