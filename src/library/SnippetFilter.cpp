// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/SnippetFilter.h"

#include "library/Graphemes.h"
#include "library/TextFolding.h"

#include <QHash>
#include <QList>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace {

bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A Bloom filter over the characters and adjacent character pairs of a folded text: a query
// whose characters or pairs are missing cannot be contained, so most non-matching snippets are
// dropped without reading their text.
class PairSketch
{
public:
    static constexpr int words = 32; // 2048 bits

    void addText(QStringView t)
    {
        for (qsizetype i = 0; i < t.size(); ++i) {
            set(t[i].unicode(), 0xFFFF);
            if (i + 1 < t.size())
                set(t[i].unicode(), t[i + 1].unicode());
        }
    }
    // True when every bit of `other` is set here.
    bool covers(const PairSketch& other, const QList<int>& usedWords) const
    {
        for (int w : usedWords) {
            if ((m_bits[w] & other.m_bits[w]) != other.m_bits[w])
                return false;
        }
        return true;
    }
    QList<int> usedWords() const
    {
        QList<int> used;
        for (int w = 0; w < words; ++w) {
            if (m_bits[w])
                used.append(w);
        }
        return used;
    }

private:
    void set(char16_t a, char16_t b)
    {
        const quint32 h = (quint32(a) << 16 | b) * 0x9E3779B1u >> 21; // 11 bits
        m_bits[h >> 6] |= quint64(1) << (h & 63);
    }

    std::array<quint64, words> m_bits{};
};

// Folded forms of one snippet, with the strings they were made from. Holding those strings keeps
// their buffers shared, so a string with the same buffer and size has the same content.
struct FoldedSnippet
{
    QString title;
    QString text;
    QString foldedTitle;
    QString foldedText;
    PairSketch sketch;
};

bool sameBuffer(const QString& a, const QString& b)
{
    return a.data_ptr().isSharedWith(b.data_ptr()) && a.constData() == b.constData() &&
           a.size() == b.size();
}

// A needle prepared for repeated searches: it is found by scanning for its least common
// character (a vectorised scan in Qt), then compared whole.
class Needle
{
public:
    explicit Needle(QString folded) : m_text(std::move(folded))
    {
        // Letters by their frequency in Latin-script text; any other character is rarer.
        static constexpr std::string_view common = "etaoinshrdlcumwfgypbvkjxqz 0123456789";
        int best = -1;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const char16_t c = m_text[i].unicode();
            const size_t rank = c < 0x80 ? common.find(char(c)) : std::string_view::npos;
            const int score = rank == std::string_view::npos ? 1000 : int(rank);
            if (score > best) {
                best = score;
                m_anchor = i;
            }
        }
    }

    bool isFoundIn(QStringView haystack) const
    {
        const qsizetype n = m_text.size();
        const QChar anchor = m_text[m_anchor];
        const qsizetype last = haystack.size() - n + m_anchor; // last possible anchor position
        for (qsizetype pos = m_anchor; pos <= last; ++pos) {
            pos = haystack.indexOf(anchor, pos);
            if (pos < 0 || pos > last)
                return false;
            if (haystack.sliced(pos - m_anchor, n) == QStringView(m_text))
                return true;
        }
        return false;
    }

private:
    QString m_text;
    qsizetype m_anchor = 0;
};

using FoldedPtr = std::shared_ptr<const FoldedSnippet>;

} // namespace

// Folded forms by snippet id, and those of the last list filtered. An entry is checked against
// the snippet before use (an edited snippet is folded again, never matched stale), and a list
// that shares its buffer with the last one is the same list, since a shared list cannot change.
class SnippetFilter::FoldCache
{
public:
    std::vector<qsizetype> matches; // scratch space of filter()

    // The folded form of each snippet of `list`, in order, with their sketches side by side.
    void prepare(const QList<Snippet>& list)
    {
        // m_list keeps its buffer alive, so no other list can have the same address.
        if (!list.isEmpty() && list.constData() == m_list.constData() &&
            list.size() == m_list.size())
            return;
        // Entries of deleted or edited snippets go once the cache has grown well past the
        // list in use, which keeps memory bounded by the lists actually filtered.
        if (m_entries.size() > 2 * list.size() + 1024)
            m_entries.clear();
        m_list = list;
        m_folded.clear();
        m_folded.reserve(list.size());
        m_sketches.clear();
        m_sketches.reserve(list.size());
        m_rows.clear();
        m_rows.reserve(list.size());
        m_titles.clear();
        for (const Snippet& s : list) {
            m_folded.push_back(lookup(s));
            const FoldedSnippet& f = *m_folded.back();
            m_sketches.push_back(f.sketch);
            m_rows.push_back({m_titles.size(), f.foldedTitle.size(), QStringView(f.foldedText)});
            m_titles += f.foldedTitle;
        }
    }

    // Where one snippet's folded title lies in titles(), and its folded text.
    struct Row
    {
        qsizetype titleAt;
        qsizetype titleSize;
        QStringView text; // owned by the entry in m_folded
    };

    const std::vector<PairSketch>& sketches() const { return m_sketches; }
    const std::vector<Row>& rows() const { return m_rows; }
    // All folded titles of the list back to back, so that scanning them reads memory in order.
    QStringView titles() const { return m_titles; }

private:
    FoldedPtr lookup(const Snippet& s)
    {
        FoldedPtr& slot = m_entries[s.id];
        if (slot && sameBuffer(slot->title, s.title) && sameBuffer(slot->text, s.text))
            return slot;
        auto entry = std::make_shared<FoldedSnippet>();
        entry->title = s.title;
        entry->text = s.text;
        const bool titleKnown = slot && slot->title == s.title;
        const bool textKnown = slot && slot->text == s.text;
        entry->foldedTitle = titleKnown ? slot->foldedTitle : foldForSearch(s.title);
        entry->foldedText = textKnown ? slot->foldedText : foldForSearch(s.text);
        entry->sketch.addText(entry->foldedTitle);
        entry->sketch.addText(entry->foldedText);
        slot = entry;
        return slot;
    }

    QHash<QUuid, FoldedPtr> m_entries;
    QList<Snippet> m_list;
    std::vector<FoldedPtr> m_folded;
    std::vector<PairSketch> m_sketches;
    std::vector<Row> m_rows;
    QString m_titles;
};

SnippetFilter::SnippetFilter() : m_cache(std::make_unique<FoldCache>()) {}

SnippetFilter::~SnippetFilter() = default;

QList<Snippet> SnippetFilter::filter(const QString& query, const QList<Snippet>& snippets)
{
    QStringView trimmed(query);
    while (!trimmed.isEmpty() && isTrimmed(trimmed.front()))
        trimmed = trimmed.sliced(1);
    while (!trimmed.isEmpty() && isTrimmed(trimmed.back()))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return snippets;

    QString folded = foldForSearch(trimmed);
    if (folded.isEmpty())
        return {}; // only marks, which are ignored: nothing to look for
    PairSketch wanted;
    wanted.addText(folded);
    const QList<int> usedWords = wanted.usedWords();
    const Needle needle(std::move(folded));

    FoldCache& cache = *m_cache;
    cache.prepare(snippets);
    const auto& sketches = cache.sketches();
    const auto& rows = cache.rows();
    const QStringView titles = cache.titles();
    // Positions first, so the result is allocated once at its final size.
    std::vector<qsizetype>& matches = cache.matches;
    matches.clear();
    constexpr qsizetype ahead = 8;
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        if (i + ahead < snippets.size())
            __builtin_prefetch(rows[i + ahead].text.data());
        if (!sketches[i].covers(wanted, usedWords))
            continue;
        const auto& row = rows[i];
        if (needle.isFoundIn(titles.sliced(row.titleAt, row.titleSize)) ||
            needle.isFoundIn(row.text))
            matches.push_back(i);
    }
    QList<Snippet> result;
    result.reserve(qsizetype(matches.size()));
    for (size_t k = 0; k < matches.size(); ++k) {
        // Copying a snippet writes the reference counts of its strings, which lie all over the
        // heap just before their characters: ask for those lines early, so the misses overlap
        // instead of queueing.
        if (k + ahead < matches.size()) {
            const Snippet& later = snippets[matches[k + ahead]];
            __builtin_prefetch(later.title.constData(), 1);
            __builtin_prefetch(later.text.constData(), 1);
        }
        result.append(snippets[matches[k]]);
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

// Where the `n`th user-perceived character ends, or -1 when `t` has fewer than `n`.
qsizetype endOfGrapheme(const QString& t, int n)
{
    GraphemeWalker walker(t);
    qsizetype pos = 0;
    for (int count = 0; count < n; ++count) {
        pos = walker.endOfCharacterAt(pos);
        if (pos < 0)
            return -1;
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
