#include "library/SnippetFilter.h"

#include "library/TextFolding.h"

#include <QHash>
#include <QMutex>
#include <QTextBoundaryFinder>

namespace {

bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Folded forms of one snippet, with the strings they were made from. Holding those strings keeps
// their buffers shared, so a string with the same buffer and size has the same content.
struct FoldedSnippet
{
    QString title;
    QString text;
    QString foldedTitle;
    QString foldedText;
};

bool sameString(QString& cached, const QString& now)
{
    if (cached.data_ptr().isSharedWith(now.data_ptr()) && cached.constData() == now.constData() &&
        cached.size() == now.size())
        return true;
    if (cached != now)
        return false;
    cached = now; // next time the buffers match
    return true;
}

// Folded forms by snippet id. Entries are checked against the snippet before use, so an edited
// snippet is folded again rather than matched stale.
class FoldCache
{
public:
    const FoldedSnippet& lookup(const Snippet& s)
    {
        auto it = m_entries.find(s.id);
        if (it == m_entries.end()) {
            it = m_entries.insert(s.id,
                                  {s.title, s.text, foldForSearch(s.title), foldForSearch(s.text)});
            return *it;
        }
        if (!sameString(it->title, s.title)) {
            it->title = s.title;
            it->foldedTitle = foldForSearch(s.title);
        }
        if (!sameString(it->text, s.text)) {
            it->text = s.text;
            it->foldedText = foldForSearch(s.text);
        }
        return *it;
    }

    // Keeps memory bounded by the lists actually filtered: entries of deleted snippets go when
    // the cache has grown well past the list in use.
    void trimFor(qsizetype listSize)
    {
        if (m_entries.size() > 2 * listSize + 1024)
            m_entries.clear();
    }

    QMutex mutex;

private:
    QHash<QUuid, FoldedSnippet> m_entries;
};

FoldCache& foldCache()
{
    static FoldCache* const cache = new FoldCache;
    return *cache;
}

} // namespace

QList<Snippet> filterSnippets(const QString& query, const QList<Snippet>& snippets)
{
    QStringView trimmed(query);
    while (!trimmed.isEmpty() && isTrimmed(trimmed.front()))
        trimmed = trimmed.sliced(1);
    while (!trimmed.isEmpty() && isTrimmed(trimmed.back()))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return snippets;

    const QString needle = foldForSearch(trimmed);
    QList<Snippet> result;
    FoldCache& cache = foldCache();
    QMutexLocker lock(&cache.mutex);
    cache.trimFor(snippets.size());
    for (const Snippet& s : snippets) {
        const FoldedSnippet& folded = cache.lookup(s);
        if (folded.foldedTitle.contains(needle) || folded.foldedText.contains(needle))
            result.append(s);
    }
    return result;
}

QString visibleLineBreaks(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
    t.replace(u'\r', u'⏎');
    t.replace(u'\n', u'⏎');
    t.replace(u'\t', u'⇥');
    return t;
}

namespace {

bool isRegionalIndicatorAt(const QString& t, qsizetype i)
{
    // U+1F1E6...U+1F1FF: high surrogate D83C, low surrogate DDE6...DDFF.
    return i + 1 < t.size() && t[i].unicode() == 0xD83C && t[i + 1].unicode() >= 0xDDE6 &&
           t[i + 1].unicode() <= 0xDDFF;
}

// Where the `n`th user-perceived character ends, or -1 when `t` has fewer than `n`. Qt's
// segmenter pairs regional indicators wrongly after some sequences (a flag following a ZWJ
// emoji), so inside a run of regional indicators the pairs are counted from the run's start.
qsizetype endOfGrapheme(const QString& t, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    qsizetype pos = 0;
    for (int count = 0; count < n; ++count) {
        if (pos >= t.size())
            return -1;
        if (isRegionalIndicatorAt(t, pos)) {
            // A flag is two indicators; a lone one at the end of its run stands alone.
            pos += isRegionalIndicatorAt(t, pos + 2) ? 4 : 2;
            // Marks and joiners that extend the flag stay with it.
            finder.setPosition(pos);
            if (pos < t.size() && !finder.isAtBoundary() && !isRegionalIndicatorAt(t, pos))
                pos = finder.toNextBoundary();
            continue;
        }
        finder.setPosition(pos);
        const qsizetype next = finder.toNextBoundary();
        pos = next;
    }
    return pos;
}

} // namespace

QString preview(const Snippet& snippet)
{
    const QString t = visibleLineBreaks(snippet.text);
    if (t.isEmpty())
        return snippet.title;
    constexpr int shownCharacters = 8;
    const qsizetype cut = endOfGrapheme(t, shownCharacters);
    // 9 or more characters: the first 8 and "..."; otherwise the whole text.
    const bool longer = cut >= 0 && cut < t.size();
    const QString shortened = longer ? t.left(cut) + QStringLiteral("...") : t;
    return snippet.title + QStringLiteral(" (") + shortened + QLatin1Char(')');
}
